// One open camera: its USB device, the "ACQ_THREAD" worker that runs its
// acquisition, its command channel and its frame slots. The record is the
// opaque device pointer the device manager keeps.
// Thread-safe: data calls come from any application thread while the
// acquisition thread reads the device and delivers into the slots; arming is
// expected from one thread at a time.
#pragma once

#include "camera_device/command_channel.h"
#include "camera_device/frame_slots.h"
#include "camera_device/stream_drain.h"
#include "camera_device/stream_format.h"
#include "kx_usb_transport.h"
#include "platform/call_gate.h"
#include "usb_driver/t_thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

struct t_camera {
    std::atomic<std::uint32_t> flags{0};  // bit 0: open
    platform::Call_gate calls{false};     // data calls inside; destroy waits for them
    t_dev* device = nullptr;
    t_thread* worker = nullptr;
    std::mutex comm_mutex;  // one command exchange on COMM at a time; guards owed_replies
    camera_device::Owed_replies owed_replies;
    std::vector<std::uint16_t> unit = std::vector<std::uint16_t>(camera_device::unit_words);  // DATA unit
    camera_device::Frame_slots slots;
    // The boundary between a stopped run and the next: the stream quiet for
    // 100 ms after a stop, far longer than a unit in transit takes.
    camera_device::Stream_drain drain{std::chrono::milliseconds(100)};
    std::atomic<int> poll_timeout_ms{100};
    std::atomic<bool> metadata{false};
    std::atomic<int> announced_frame_bytes{0};  // the caller's "dev_bytes_per_frame"
    std::mutex announced_mutex;                 // guards announced_size
    // The image size the caller's buffer was sized by ("dev_image_size"), for the next arm only.
    std::optional<camera_device::Frame_geometry> announced_size;
};

namespace camera_device {

constexpr std::uint32_t camera_open = 1;

int create(const char* id, void** out);
int destroy(void* camera);
int close_device(void* camera);

// Arms the camera with the caller's buffer (Acquisition_buffer); 0, or
// KX_ERROR_SET_DATA when the buffer holds no frame slot or acquisition cannot start.
int arm(t_camera& camera, void* buffer, int size);
// Stops acquisition: frames are no longer taken, and the camera is told "stop".
int stop(t_camera& camera, void* reply, std::size_t reply_size);
// The acquisition thread's body, posted to the camera's worker.
void acq_function(std::uint64_t camera);

}  // namespace camera_device
