// A simulated camera on the simulated USB bus.
//
// Commands: every command text gets one reply, the text and its NUL. "arm"
// readies the stream, "start" starts a burst of "nframes" frames (0: until
// "stop"), "stop" ends acquisition after the frame being sent; with "hwtrig"
// "none" the burst starts at "arm" itself. All other texts go to the parameter
// model (camera_parameters.h). Frames are laid out as frame_stream.h says, with
// FCNT counting the frames captured, 1, 2, ... from each "arm" (or from where a
// test sets it, wrapping at 32 bits). Without a frame
// rate a frame is captured whenever the reader is ready for one. With one,
// frames are captured on the camera's own clock and wait in its on-board
// buffer (the frame being sent included) until they go out; a frame that finds
// the buffer full is dropped and counted, and the next frame the reader gets
// shows the gap in FCNT. "stop" discards the frames not yet begun, unless a
// fault leaves some in transit: those go out after it, before any frame of
// the next "arm". Vendor
// control requests to the device are accepted, requests for data stall.
//
// Thread-safe: the bus calls in from its threads, tests inject faults and read
// the command record from theirs. Bus_link's calls are made without the
// state lock, but under the link's own lock, which unplugged() takes: the bus
// must not hold a lock that data_ready needs while it calls unplugged().
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/camera/camera_parameters.h"
#include "sim/camera/frame_stream.h"
#include "sim/camera/kx_sim_camera_config.h"
#include "sim/usb_bus/device_behaviour.h"

namespace sim {

class Pixel_words;

class Sim_camera final : public Device_behaviour {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Throws std::invalid_argument for a configuration config_problem() refuses.
    // clock: the camera's time (the steady clock unless a test keeps it).
    explicit Sim_camera(const kx_sim_camera_config& config, Clock clock = std::chrono::steady_clock::now);

    const kx_sim_camera_config& config() const { return config_; }

    void plugged(Bus_link& link) override;
    void unplugged() override;
    std::optional<std::size_t> control(const Control_setup& setup, std::span<std::uint8_t> data) override;
    std::optional<std::vector<std::uint8_t>> command(std::span<const std::uint8_t> bytes) override;
    Data_answer next_data(std::span<std::uint8_t> unit) override;

    // Every command text received, in order.
    std::vector<std::string> commands_received() const;
    // Frames dropped because the on-board buffer was full, since creation.
    std::uint64_t dropped_frames();
    // Frames sent to their last unit (a truncated one is not), since creation.
    std::uint64_t frames_sent() const;

    // Faults. The next `times` commands whose first word is `word` get `reply` instead of an answer.
    void fail_command(const std::string& word, const std::string& reply, int times = 1);
    // The next `times` commands whose first word is `word` take effect, but their
    // replies, and those of every command after them (replies go out in order),
    // are kept back until send_withheld_replies() sends them, late; an unplug drops them.
    void withhold_reply(const std::string& word, int times = 1);
    void send_withheld_replies();
    // The next `times` commands whose first word is `word` are received, neither
    // acted upon nor answered.
    void ignore_command(const std::string& word, int times = 1);
    // The next `times` commands whose first word is `word` are answered as
    // usual. The faults of one word apply in the order they were injected: a
    // fault injected after this one reaches the command after them.
    void pass_command(const std::string& word, int times = 1);
    // A stalled stream sends nothing until released.
    void stall_stream(bool stalled);
    // The next frame to start is damaged, sent with only its first `units` units (then the
    // following frame starts), or interrupted at unit `unit` by the camera leaving the bus.
    void damage_next_frame(Frame_damage damage);
    void truncate_next_frame(std::size_t units);
    void leave_bus_in_next_frame(std::size_t unit);
    // Unit `unit` of the next frame to start goes out as a transfer ended after
    // `bytes` bytes (at least 1: a transfer of none is no transfer).
    void cut_unit_in_next_frame(std::size_t unit, std::size_t bytes);
    // The next "stop" of an armed camera leaves `frames` more frames of its run
    // in transit: they go out after it, one every `apart`, counting on from the run's.
    void keep_in_transit_at_next_stop(std::size_t frames, std::chrono::steady_clock::duration apart);
    // The next "arm" counts its frames from `first` on (FCNT goes on from
    // 4294967295 to 0), as a camera whose counter has run that far.
    void count_from_at_next_arm(std::uint32_t first);

private:
    struct Cut_unit {
        std::size_t unit;
        std::size_t bytes;
    };
    struct Frame_faults {
        Frame_damage damage = Frame_damage::none;
        std::optional<std::size_t> units_sent;
        std::optional<std::size_t> leave_bus_at;
        std::optional<Cut_unit> cut;
    };
    struct Frame_in_flight {
        Frame_units units;
        std::size_t next = 0;
        std::size_t last;  // units sent before the frame ends
        std::optional<std::size_t> leave_bus_at;
        std::optional<Cut_unit> cut;
    };
    enum class Fault_kind { error_reply, withheld_reply, ignored, passed };
    struct Command_fault {
        std::string word;
        Fault_kind kind;
        std::string reply;  // of an error_reply
        int times;
    };

    // With the state lock held.
    void add_fault(Command_fault fault);
    std::optional<Command_fault> take_fault(std::string_view word);
    std::string answer(const Command_text& command);
    void start_burst();
    bool paced() const { return frame_period_ != std::chrono::steady_clock::duration{}; }
    void capture_due_frames();
    bool next_frame_ready(Data_answer& wait);
    bool transit_frame_ready(Data_answer& wait);
    void start_frame(std::uint32_t frame_count);
    void stop_acquisition();

    void wake_reader();

    const kx_sim_camera_config config_;
    const Clock clock_;
    const std::chrono::steady_clock::duration frame_period_;

    std::mutex link_mutex_;  // guards link_; never taken while mutex_ is held
    Bus_link* link_ = nullptr;

    mutable std::mutex mutex_;  // guards everything below
    Camera_parameters parameters_;
    std::vector<std::string> received_;
    std::vector<Command_fault> command_faults_;
    std::vector<std::vector<std::uint8_t>> withheld_replies_;
    Frame_faults next_frame_faults_;
    bool stalled_ = false;
    bool armed_ = false;
    std::shared_ptr<const Pixel_words> pixels_;  // of the frame shape latched at "arm"
    std::int64_t frames_left_ = 0;  // to capture in the running burst; -1: until "stop"
    std::uint32_t frame_count_ = 0;  // the last frame captured
    std::optional<std::uint32_t> first_count_at_next_arm_;
    std::chrono::steady_clock::time_point next_frame_at_;  // paced: when the next frame is captured
    std::deque<std::uint32_t> buffered_;  // paced: frames captured and not yet begun
    std::size_t transit_at_next_stop_ = 0;
    std::chrono::steady_clock::duration transit_apart_{};
    std::deque<Frame_units> in_transit_;  // frames of a stopped run still to go out
    std::chrono::steady_clock::time_point next_transit_at_;
    std::uint64_t dropped_ = 0;
    std::uint64_t sent_ = 0;
    std::optional<Frame_in_flight> frame_;
};

}  // namespace sim
