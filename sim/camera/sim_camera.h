// A simulated camera on the simulated USB bus.
//
// Commands: every command text gets one reply, the text and its NUL. "arm"
// readies the stream, "start" starts a burst of "nframes" frames (0: until
// "stop"), "stop" ends acquisition after the frame being sent; with "hwtrig"
// "none" the burst starts at "arm" itself. All other texts go to the parameter
// model (camera_parameters.h). Frames are laid out as frame_stream.h says, with
// FCNT counting 1, 2, ... from each "arm", paced at the configured frame rate
// (Data_answer::retry_at) or as fast as the reader takes them. Vendor control
// requests to the device are accepted, requests for data stall.
//
// Thread-safe: the bus calls in from its threads, tests inject faults and read
// the command record from theirs. Bus_link::data_ready is called without the
// state lock, but under the link's own lock, which unplugged() takes: the bus
// must not hold a lock that data_ready needs while it calls unplugged().
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/camera/camera_parameters.h"
#include "sim/camera/frame_stream.h"
#include "sim/camera/kx_sim_camera_config.h"
#include "sim/usb_bus/device_behaviour.h"

namespace sim {

class Sim_camera final : public Device_behaviour {
public:
    // Throws std::invalid_argument for a configuration config_problem() refuses.
    explicit Sim_camera(const kx_sim_camera_config& config);

    const kx_sim_camera_config& config() const { return config_; }

    void plugged(Bus_link& link) override;
    void unplugged() override;
    std::optional<std::size_t> control(const Control_setup& setup, std::span<std::uint8_t> data) override;
    std::optional<std::vector<std::uint8_t>> command(std::span<const std::uint8_t> bytes) override;
    Data_answer next_data(std::span<std::uint8_t> unit) override;

    // Every command text received, in order.
    std::vector<std::string> commands_received() const;

    // Faults. The next `times` commands whose first word is `word` get `reply` instead of an answer.
    void fail_command(const std::string& word, const std::string& reply, int times = 1);
    // A stalled stream sends nothing until released.
    void stall_stream(bool stalled);
    // The next frame to start is damaged, sent with only its first `units` units (then the
    // following frame starts), or interrupted at unit `unit` by the camera leaving the bus.
    void damage_next_frame(Frame_damage damage);
    void truncate_next_frame(std::size_t units);
    void leave_bus_in_next_frame(std::size_t unit);

private:
    struct Frame_faults {
        Frame_damage damage = Frame_damage::none;
        std::optional<std::size_t> units_sent;
        std::optional<std::size_t> leave_bus_at;
    };
    struct Frame_in_flight {
        Frame_units units;
        std::size_t next = 0;
        std::size_t last;  // units sent before the frame ends
        std::optional<std::size_t> leave_bus_at;
    };
    struct Command_fault {
        std::string word, reply;
        int times;
    };

    std::string answer(const Command_text& command);  // with the state lock held
    void start_burst();
    bool frame_due(Data_answer& wait);
    void start_frame();
    void wake_reader();

    const kx_sim_camera_config config_;
    const std::chrono::steady_clock::duration frame_period_;

    std::mutex link_mutex_;  // guards link_; never taken while mutex_ is held
    Bus_link* link_ = nullptr;

    mutable std::mutex mutex_;  // guards everything below
    Camera_parameters parameters_;
    std::vector<std::string> received_;
    std::vector<Command_fault> command_faults_;
    Frame_faults next_frame_faults_;
    bool stalled_ = false;
    bool armed_ = false;
    Frame_shape shape_;           // latched at "arm"
    std::int64_t frames_left_ = 0;  // of the running burst; -1: until "stop"
    std::uint32_t frame_count_ = 0;
    std::chrono::steady_clock::time_point next_frame_at_;
    std::optional<Frame_in_flight> frame_;
};

}  // namespace sim
