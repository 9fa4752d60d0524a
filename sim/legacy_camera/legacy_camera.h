// A simulated legacy camera: its register table, text commands, flash and
// images, reached through datagram bytes as a camera-interface library sends
// them, plus the faults and views that tests use.
//
// Datagrams are answered as soon as they are whole. The link is a byte
// stream: reply bytes the host left unread stay, in order, ahead of the
// replies to later requests, as on a real link. Acquisition starts with CAMERA_STATE = 2 or "arm" and
// stops with CAMERA_STATE = 0, "stop" or a reset; it is triggered while
// TRIGGER_STATE is 1 or a hardware input is on without "trig sw": then
// SW_TRIG = 1 (with "trig sw on") or a hardware pulse (with "trig cl on" or
// "trig a on") makes one image.
//
// Thread-safe: the library's threads and the test's threads call in at will.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "sim/legacy_camera/datagram.h"
#include "sim/legacy_camera/flash.h"
#include "sim/legacy_camera/image_source.h"
#include "sim/legacy_camera/kx_sim_legacy_camera.h"
#include "sim/legacy_camera/registers.h"
#include "sim/legacy_camera/reply_faults.h"
#include "sim/legacy_camera/text_commands.h"

namespace sim::legacy {

class Legacy_camera {
public:
    // Throws std::invalid_argument for a configuration config_problem() refuses.
    explicit Legacy_camera(const kx_sim_legacy_camera_config& config);

    const kx_sim_legacy_camera_config& config() const { return config_; }

    // The bus's side: power follows the plug.
    void power_up();
    void power_down();
    bool powered() const;

    // The link's side.
    unsigned send(std::span<const std::uint8_t> bytes);
    unsigned receive(std::span<std::uint8_t> bytes, std::chrono::milliseconds timeout);
    Image_source& images() { return images_; }
    bool led() const;
    void set_led(bool on);
    std::string name() const;

    // The test's side.
    std::vector<std::string> requests() const;
    void inject_fault(int datagram_id, Reply_fault fault, int times);
    void hardware_trigger();
    bool register_value(int index, std::uint32_t& value);
    bool set_register(int index, std::uint32_t value);
    bool flash_read(std::size_t address, std::span<std::uint8_t> bytes) const;
    bool flash_write(std::size_t address, std::span<const std::uint8_t> bytes);
    bool set_tap_table(int selection, const Tap_table& table);

private:
    using Clock = std::chrono::steady_clock;
    struct Pending_reply {
        std::vector<std::uint8_t> bytes;
        Clock::time_point available_at;
    };

    // With mutex_ held.
    void answer(const Datagram& datagram);
    Register_answer register_answer(const Register_request& request);
    Register_answer write_register(const Register_request& request);
    void after_write(int index);
    std::string text_answer(const std::vector<std::string>& words);
    void start_acquisition();
    void stop_acquisition();
    void update_trigger_mode();
    void refresh_live_registers();
    void reset_settings();

    const kx_sim_legacy_camera_config config_;
    Image_source images_;

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable replies_changed_;
    bool powered_ = false;
    Register_map registers_;
    Flash flash_;
    Tap_table factory_tables_[2];
    Trigger_inputs triggers_;
    bool led_on_ = true;
    Clock::time_point calc_done_at_;
    Datagram_reader reader_;
    std::deque<Pending_reply> replies_;
    std::vector<std::uint8_t> held_back_;  // a late reply, sent with the next datagram's
    Fault_queue faults_;
    std::vector<std::string> requests_;
};

}  // namespace sim::legacy
