/*
 * Simulates one legacy camera behind its link. send feeds bytes to a datagram reader and answers
 * each complete datagram at once, queuing reply bytes with the time they become readable; receive
 * hands them out in order. Register datagrams go through register_answer and write_register, whose
 * side effects (acquisition, triggers, calculation, reset) live in after_write; text datagrams go
 * through text_answer. Every request is logged in requests_, and injected faults alter, delay,
 * drop or hold back the reply. State is guarded by one mutex, and the answering helpers run with
 * it held from send.
 */
#include "sim/legacy_camera/legacy_camera.h"

#include <stdexcept>
#include <utility>

#include "sim/legacy_camera/legacy_config.h"

namespace sim::legacy {
namespace {

// Command bytes of a register request, echoed in the reply's command field.
constexpr std::uint8_t command_get = 77, command_set = 78, command_unread_count = 79,
                       command_unread_indices = 80, command_get_attributes = 81, command_get_dataflags = 82;

const kx_sim_legacy_camera_config& checked(const kx_sim_legacy_camera_config& config) {
    // A configuration with any problem makes the constructor throw std::invalid_argument carrying
    // the problem text.
    if (const std::string problem = config_problem(config); !problem.empty()) throw std::invalid_argument(problem);
    return config;
}

std::chrono::steady_clock::duration period(double frame_rate) {
    // A rate of 0 or below gives a zero period, the "as fast as they are read" mode; 25 per second
    // gives 40 ms.
    if (frame_rate <= 0) return {};
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / frame_rate));
}

// Little-endian: 0x01020304 becomes 04 03 02 01.
std::vector<std::uint8_t> u32_bytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Exceptions under which the write counts as done, so after_write still applies its side effects.
bool carried_out(Exception exception) {
    return exception == Exception::none || exception == Exception::change || exception == Exception::requires_calc;
}

}  // namespace

Legacy_camera::Legacy_camera(const kx_sim_legacy_camera_config& config)
    : config_(checked(config)),
      images_(config_, period(config_.frame_rate)),
      registers_(config_),
      flash_(config_.flash_page_size, config_.flash_pages) {
    // Only multi-tap cameras with factory rows get tables. Both selections start as the same flat
    // table, and the flash is laid out from them.
    if (config_.taps > 1 && config_.tap_table_rows > 0) {
        factory_tables_[0] = factory_tables_[1] = flat_table(config_.tap_table_rows, config_.taps);
        flash_.lay_out(factory_tables_[0], factory_tables_[1]);
    }
}

void Legacy_camera::power_up() {
    std::lock_guard lock(mutex_);
    powered_ = true;
    // Power-up defaults replace every register and trigger setting and stop any acquisition.
    reset_settings();
    led_on_ = true;
    flash_.clear_memory();
    // Bytes of a half-received datagram, queued replies and a held-back reply from before are
    // dropped.
    reader_.clear();
    replies_.clear();
    held_back_.clear();
    images_.set_plugged(true);
}

void Legacy_camera::power_down() {
    std::lock_guard lock(mutex_);
    powered_ = false;
    reader_.clear();
    replies_.clear();
    held_back_.clear();
    images_.set_plugged(false);
    // Wakes receive calls that are waiting for replies, so they return 0 at once.
    replies_changed_.notify_all();
}

bool Legacy_camera::powered() const {
    std::lock_guard lock(mutex_);
    return powered_;
}

unsigned Legacy_camera::send(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (!powered_) return 0;
    // Bytes of an incomplete datagram stay in the reader until later sends complete it; each
    // complete datagram is answered in arrival order.
    reader_.add(bytes);
    while (const auto datagram = reader_.next()) answer(*datagram);
    replies_changed_.notify_all();
    // Every byte counts as accepted, even those still waiting for the rest of their datagram.
    return static_cast<unsigned>(bytes.size());
}

unsigned Legacy_camera::receive(std::span<std::uint8_t> bytes, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (!powered_) return 0;
        const auto now = Clock::now();
        // Only the front reply is checked: replies leave in order, so a delayed one holds back
        // every reply behind it.
        if (!replies_.empty() && replies_.front().available_at <= now) break;
        // Sleeps until the deadline or the front reply's release time, whichever comes first; a
        // reply queued meanwhile wakes it through replies_changed_.
        const auto wake = replies_.empty() ? deadline : std::min(deadline, replies_.front().available_at);
        // With a timeout of 0, the loop returns here at once when no reply is ready.
        if (now >= deadline) return 0;
        replies_changed_.wait_until(lock, wake);
    }
    std::size_t given = 0;
    // Copies across several ready replies; a reply only partly read keeps its rest at the front.
    // For example, 10 bytes asked of replies of 6 and 8 bytes take all 6 and then 4, leaving 4.
    while (given < bytes.size() && !replies_.empty() && replies_.front().available_at <= Clock::now()) {
        auto& front = replies_.front().bytes;
        const std::size_t count = std::min(bytes.size() - given, front.size());
        std::copy_n(front.begin(), count, bytes.begin() + static_cast<std::ptrdiff_t>(given));
        front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(count));
        given += count;
        if (front.empty()) replies_.pop_front();
    }
    return static_cast<unsigned>(given);
}

void Legacy_camera::answer(const Datagram& datagram) {
    // A reply held back comes now, before this datagram's own.
    if (!held_back_.empty()) replies_.push_back({std::exchange(held_back_, {}), Clock::now()});
    // Taken for every datagram, before its id is sorted below.
    const auto fault = faults_.take(datagram.id);
    std::vector<std::uint8_t> bytes;
    if (datagram.id == register_datagram) {
        const auto request = register_request(datagram.payload);
        if (request) {
            bytes = register_reply(register_answer(*request), fault);
        } else {
            // A register payload too short to parse is logged and answered with incomplete_data,
            // echoing its first byte as the command, or 0 for an empty payload.
            requests_.push_back("DATAGRAM 0 short");
            const std::uint8_t command = datagram.payload.empty() ? 0 : datagram.payload[0];
            bytes = register_reply({command, {}, Exception::incomplete_data}, fault);
        }
    } else if (datagram.id == text_datagram) {
        const std::string text(datagram.payload.begin(), datagram.payload.end());
        requests_.push_back(text);
        bytes = text_reply(text_answer(words_of(text)), fault);
    } else {
        // Any other id is only logged and gets no reply at all.
        requests_.push_back("DATAGRAM " + std::to_string(datagram.id));
        return;
    }
    // The reply is built and then dropped.
    if (fault && fault->kind == KX_SIM_LEGACY_FAULT_NO_REPLY) return;
    if (fault && fault->kind == KX_SIM_LEGACY_FAULT_LATE) {
        // Held until the next datagram arrives, which pushes it ahead of its own reply; the start
        // of answer empties held_back_, so a held reply is never overwritten.
        held_back_ = std::move(bytes);
        return;
    }
    const auto delay = std::chrono::milliseconds(fault && fault->kind == KX_SIM_LEGACY_FAULT_DELAY ? fault->value : 0);
    replies_.push_back({std::move(bytes), Clock::now() + delay});
}

Register_answer Legacy_camera::register_answer(const Register_request& request) {
    // Brings CALC_STATE, CURRENT_FRAME and EXPOSURE_STATE up to date before any read.
    refresh_live_registers();
    // Indices past the table become -1, while at keeps the raw index so the log shows what was
    // sent.
    const int index = request.index < static_cast<std::uint32_t>(reg::count) ? static_cast<int>(request.index) : -1;
    const std::string at = std::to_string(request.index);
    const Exception presence = registers_.present(index) ? Exception::none : Exception::bad_index;
    switch (request.command) {
    case command_get:
        requests_.push_back("GET " + at);
        // An absent register still answers with what read gives, flagged bad_index.
        return {request.command, registers_.read(index), presence};
    case command_set:
        return write_register(request);
    case command_get_attributes: {
        requests_.push_back("ATTR " + at);
        const auto record = registers_.attribute(index);
        return {request.command, {record.begin(), record.end()}, presence};
    }
    // These answer four zero bytes without an exception, whatever the index.
    case command_unread_count:
    case command_get_dataflags:
        requests_.push_back("CMD " + std::to_string(request.command) + " " + at);
        return {request.command, u32_bytes(0), Exception::none};
    // Unread indices and unknown commands answer no data and no exception.
    case command_unread_indices:
    default:
        requests_.push_back("CMD " + std::to_string(request.command) + " " + at);
        return {request.command, {}, Exception::none};
    }
}

Register_answer Legacy_camera::write_register(const Register_request& request) {
    const int index = request.index < static_cast<std::uint32_t>(reg::count) ? static_cast<int>(request.index) : -1;
    const std::string at = std::to_string(request.index);
    if (request.data.size() == 4) {
        const auto& d = request.data;
        // d[3] is widened before the shift, since a promoted int cannot take bit 31; bytes 02 00
        // 00 00 log as "SET <index> 2".
        const std::uint32_t value = d[0] | d[1] << 8 | d[2] << 16 | static_cast<std::uint32_t>(d[3]) << 24;
        requests_.push_back("SET " + at + " " + std::to_string(value));
    } else {
        // Writes of any other length log only their size.
        requests_.push_back("SET " + at + " bytes " + std::to_string(request.data.size()));
    }
    const Exception exception = registers_.write(index, request.data);
    if (carried_out(exception)) after_write(index);
    // The reply carries the register's value after the write, whether or not the write was
    // accepted.
    return {command_set, u32_bytes(registers_.value(index)), exception};
}

void Legacy_camera::after_write(int index) {
    const std::uint32_t value = registers_.value(index);
    switch (index) {
    case reg::CAMERA_STATE:
        // start_acquisition stores 2 itself; writing 0 stops.
        if (value == 2) start_acquisition();
        if (value == 0) stop_acquisition();
        break;
    case reg::SW_TRIG:
        if (value == 1 && triggers_.software) images_.trigger();
        // Always cleared, so it reads back 0 and the next write of 1 is a new trigger.
        registers_.store(reg::SW_TRIG, 0);
        break;
    case reg::CALC_STATE:
        // refresh_live_registers turns it to 2 once this time passes; with a delay of 0, the next
        // read already sees 2.
        if (value == 1) calc_done_at_ = Clock::now() + std::chrono::milliseconds(config_.calc_delay_ms);
        break;
    case reg::CAMERA_RESET:
        if (value == 1) reset_settings();
        break;
    case reg::TRIGGER_STATE:
        update_trigger_mode();
        break;
    default:
        break;
    }
}

std::string Legacy_camera::text_answer(const std::vector<std::string>& words) {
    if (words.empty()) return unknown_command;
    const std::string& word = words[0];
    // The name words are joined with single spaces and written to CAMERA_NAME; with or without
    // them, the reply quotes the current name.
    if (word == "name" && words.size() > 1) {
        std::string name = words[1];
        for (std::size_t i = 2; i < words.size(); ++i) name += " " + words[i];
        registers_.write(reg::CAMERA_NAME, {reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
    }
    if (word == "name") return "name \"" + registers_.text(reg::CAMERA_NAME) + "\"";
    // "info" and the arm, stop and calc commands take no arguments; with any, they answer
    // unknown_command.
    if (word == "info" && words.size() == 1) return info_text(config_, registers_);
    if (word == "trig") {
        std::string reply = trigger_command(words, triggers_);
        // The trigger mode is re-applied after every trig command, whatever it changed.
        update_trigger_mode();
        return reply;
    }
    if (word == "arm" && words.size() == 1) start_acquisition();
    if (word == "stop" && words.size() == 1) stop_acquisition();
    if (word == "calc" && words.size() == 1) {
        // Same effect as writing 1 to CALC_STATE.
        registers_.store(reg::CALC_STATE, 1);
        calc_done_at_ = Clock::now() + std::chrono::milliseconds(config_.calc_delay_ms);
    }
    if ((word == "arm" || word == "stop" || word == "calc") && words.size() == 1) return word;
    if (word == "tb") return flash_.command(words);
    return unknown_command;
}

void Legacy_camera::start_acquisition() {
    // A running acquisition keeps its format; register changes made meanwhile apply only from the
    // next start.
    if (images_.running()) return;
    Image_job job;
    job.format.width = registers_.value(reg::H_SIZE);
    job.format.readout = registers_.image_readout();
    job.format.taps = registers_.value(reg::SENSOR_TAPS_VAL);
    job.format.packed = config_.interface_type == KX_SIM_LEGACY_ETHERNET && job.format.taps > 1;
    job.frames = registers_.value(reg::FRAME_COUNT);
    // Triggered when TRIGGER_STATE is 1, or when hardware triggers are on and software triggers
    // off.
    job.triggered = registers_.value(reg::TRIGGER_STATE) == 1 || (triggers_.hardware() && !triggers_.software);
    images_.start(job);
    registers_.store(reg::CAMERA_STATE, 2);
}

void Legacy_camera::stop_acquisition() {
    images_.stop();
    registers_.store(reg::CAMERA_STATE, 0);
}

void Legacy_camera::update_trigger_mode() {
    images_.set_triggered(registers_.value(reg::TRIGGER_STATE) == 1 || (triggers_.hardware() && !triggers_.software));
}

void Legacy_camera::refresh_live_registers() {
    // CALC_STATE moves from 1 to 2 only here, on reads, not on a timer.
    if (registers_.value(reg::CALC_STATE) == 1 && Clock::now() >= calc_done_at_) registers_.store(reg::CALC_STATE, 2);
    registers_.store(reg::CURRENT_FRAME, images_.frames_since_start());
    registers_.store(reg::EXPOSURE_STATE, images_.running() ? 1 : 0);
}

void Legacy_camera::reset_settings() {
    // Images stop before the registers go back to their defaults.
    images_.stop();
    registers_.power_up();
    triggers_ = {};
    update_trigger_mode();
}

bool Legacy_camera::led() const {
    std::lock_guard lock(mutex_);
    return led_on_;
}

void Legacy_camera::set_led(bool on) {
    std::lock_guard lock(mutex_);
    led_on_ = on;
}

std::string Legacy_camera::name() const {
    std::lock_guard lock(mutex_);
    return registers_.text(reg::CAMERA_NAME);
}

std::vector<std::string> Legacy_camera::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void Legacy_camera::inject_fault(int datagram_id, Reply_fault fault, int times) {
    std::lock_guard lock(mutex_);
    faults_.add(datagram_id, fault, times);
}

void Legacy_camera::hardware_trigger() {
    std::lock_guard lock(mutex_);
    // A pulse while hardware triggers are off is ignored.
    if (triggers_.hardware()) images_.trigger();
}

bool Legacy_camera::register_value(int index, std::uint32_t& value) {
    std::lock_guard lock(mutex_);
    // Live registers are refreshed so a test sees the same values a GET would.
    refresh_live_registers();
    if (!registers_.present(index)) return false;
    value = registers_.value(index);
    return true;
}

bool Legacy_camera::set_register(int index, std::uint32_t value) {
    std::lock_guard lock(mutex_);
    // Stores without after_write, so no acquisition, trigger or reset follows.
    return registers_.store(index, value);
}

bool Legacy_camera::flash_read(std::size_t address, std::span<std::uint8_t> bytes) const {
    std::lock_guard lock(mutex_);
    return flash_.read(address, bytes);
}

bool Legacy_camera::flash_write(std::size_t address, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    return flash_.write(address, bytes);
}

bool Legacy_camera::set_tap_table(int selection, const Tap_table& table) {
    std::lock_guard lock(mutex_);
    if (selection < 0 || selection > 1) return false;
    // Works on copies, so a table set that does not fit leaves the camera unchanged.
    Tap_table tables[2] = {factory_tables_[0], factory_tables_[1]};
    tables[selection] = table;
    Tap_table& other = tables[1 - selection];
    // When the other table is empty (the flash started erased), it becomes a flat table with the
    // new table's rows and taps.
    if (other.rows() == 0) other = flat_table(table.rows(), table.taps);
    // Rejected when the laid-out directory and tables exceed the whole flash.
    if (flash_tables(tables[0], tables[1]).size() > std::size_t(config_.flash_page_size) * config_.flash_pages)
        return false;
    factory_tables_[0] = tables[0];
    factory_tables_[1] = tables[1];
    flash_.lay_out(tables[0], tables[1]);
    return true;
}

}  // namespace sim::legacy
