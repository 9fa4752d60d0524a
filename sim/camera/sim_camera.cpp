/*
 * Simulates a camera on the bus. command() answers text commands, next_data() hands out units of
 * frame data, and the remaining public methods inject faults or read counters. mutex_ guards
 * acquisition, fault and counter state; link_mutex_ guards link_ alone, and the methods here take
 * it only after releasing mutex_. "arm" builds Pixel_words for the current frame shape and,
 * untriggered, starts a burst. With a frame rate, frames are captured into a bounded on-board
 * buffer by the clock; without one they are made on demand. A stop can leave frames in transit,
 * which go out before any other frame.
 */
#include "sim/camera/sim_camera.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "sim/camera/camera_config.h"
#include "sim/camera/pixel_words.h"
#include "sim/camera/replies.h"

namespace sim {
namespace {

// The constructor throws std::invalid_argument, with config_problem's text, before any member is
// built from a bad configuration.
const kx_sim_camera_config& checked(const kx_sim_camera_config& config) {
    if (const std::string problem = config_problem(config); !problem.empty()) throw std::invalid_argument(problem);
    return config;
}

// A rate of zero or less gives a zero period, which means unpaced; 25 fps gives 40 ms.
std::chrono::steady_clock::duration period(double frame_rate) {
    if (frame_rate <= 0) return {};
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / frame_rate));
}

}  // namespace

// parameters_ is built from config_, so config_ must already be initialised when it is.
Sim_camera::Sim_camera(const kx_sim_camera_config& config, Clock clock)
    : config_(checked(config)), clock_(std::move(clock)), frame_period_(period(config.frame_rate)),
      parameters_(config_) {}

void Sim_camera::plugged(Bus_link& link) {
    std::lock_guard lock(link_mutex_);
    link_ = &link;
}

void Sim_camera::unplugged() {
    {
        // Acquisition state is cleared so that a camera plugged in again starts unarmed; link_ is
        // then cleared under its own lock.
        std::lock_guard lock(mutex_);
        armed_ = false;
        frames_left_ = 0;
        buffered_.clear();
        in_transit_.clear();
        frame_.reset();
        withheld_replies_.clear();  // a camera off the bus has no replies left to send
    }
    std::lock_guard lock(link_mutex_);
    link_ = nullptr;
}

std::optional<std::size_t> Sim_camera::control(const Control_setup& setup, std::span<std::uint8_t>) {
    // Requests with bit 7 of request_type set (device to host) get nullopt; the others are taken
    // whole.
    if (setup.request_type & 0x80) return std::nullopt;
    return setup.length;
}

std::optional<std::vector<std::uint8_t>> Sim_camera::command(std::span<const std::uint8_t> bytes) {
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    // The text stops at the first NUL or at the end of the bytes.
    const std::string text(begin, std::find(begin, begin + bytes.size(), '\0'));
    std::vector<std::uint8_t> reply;
    bool wake = false;
    bool withheld = false;
    std::optional<Command_fault> fault;
    {
        std::lock_guard lock(mutex_);
        // Every command is recorded, even one that a fault then ignores.
        received_.push_back(text);
        const Command_text command = split_command(text);
        fault = take_fault(command.word);
        // An ignored command gets no reply and changes no state.
        if (fault && fault->kind == Fault_kind::ignored) return std::nullopt;
        const bool was_sending = frames_left_ != 0;
        const std::size_t in_transit = in_transit_.size();
        const std::string answered =
            fault && fault->kind == Fault_kind::error_reply ? fault->reply : answer(command);
        // The reader is woken when a burst began or a stop left frames in transit.
        wake = (!was_sending && frames_left_ != 0) || in_transit_.size() > in_transit;
        reply.assign(answered.begin(), answered.end());
        reply.push_back(0);
        // A reply never overtakes one kept back.
        withheld = (fault && fault->kind == Fault_kind::withheld_reply) || !withheld_replies_.empty();
        if (withheld) withheld_replies_.push_back(std::move(reply));
    }
    // Woken only after mutex_ is released.
    if (wake) wake_reader();
    if (withheld) return std::nullopt;
    return reply;
}

void Sim_camera::add_fault(Command_fault fault) {
    std::lock_guard lock(mutex_);
    command_faults_.push_back(std::move(fault));
}

std::optional<Sim_camera::Command_fault> Sim_camera::take_fault(std::string_view word) {
    const auto fault = std::find_if(command_faults_.begin(), command_faults_.end(),
                                    [&](const Command_fault& f) { return f.word == word; });
    if (fault == command_faults_.end()) return std::nullopt;
    Command_fault taken = *fault;
    // The first fault for the word is taken, so faults for one word queue in order; one with times
    // of 0 or less is still used once.
    if (--fault->times <= 0) command_faults_.erase(fault);
    return taken;
}

std::string Sim_camera::answer(const Command_text& command) {
    // Only arm, start and stop are handled here; the parameters see armed_ as running.
    const bool acquisition = command.word == "arm" || command.word == "start" || command.word == "stop";
    if (!acquisition) return parameters_.answer(command, armed_);
    if (!command.args.empty()) return std::string(reply::too_many_arguments);
    if (command.word == "arm") {
        if (armed_) return std::string(reply::camera_running);
        armed_ = true;
        const Frame_shape shape = parameters_.frame_shape();
        // Pixel_words is rebuilt only when the shape changed.
        if (!pixels_ || !(pixels_->shape() == shape)) pixels_ = std::make_shared<const Pixel_words>(shape);
        // frame_count_ is the count of the last frame made, so the first frame counts from
        // first_count_at_next_arm_ or 1, and that value is used once; for example 100 sets 99.
        frame_count_ = std::exchange(first_count_at_next_arm_, std::nullopt).value_or(1) - 1;
        buffered_.clear();
        // A triggered camera waits for "start".
        if (!parameters_.triggered()) start_burst();
    } else if (command.word == "start") {
        // "start" while unarmed still answers Success.
        if (armed_) start_burst();
    } else {
        stop_acquisition();
    }
    return std::string(reply::success);
}

void Sim_camera::stop_acquisition() {
    // Due frames are taken first so that in-transit frames are numbered after them.
    capture_due_frames();
    const std::size_t in_transit = std::exchange(transit_at_next_stop_, 0);
    for (std::size_t k = 0; armed_ && k < in_transit; ++k) in_transit_.emplace_back(pixels_, ++frame_count_);
    next_transit_at_ = clock_() + transit_apart_;
    armed_ = false;
    frames_left_ = 0;
    buffered_.clear();
}

void Sim_camera::start_burst() {
    capture_due_frames();
    const std::int64_t frames = parameters_.frames_per_start();
    // -1 means no frame limit, for frames_per_start 0.
    frames_left_ = frames == 0 ? -1 : frames;
    next_frame_at_ = clock_();
}

Data_answer Sim_camera::next_data(std::span<std::uint8_t> unit) {
    std::lock_guard lock(mutex_);
    Data_answer answer;
    capture_due_frames();
    // A stalled stream answers with nothing and no retry time.
    if (stalled_) return answer;
    if (!frame_ && !next_frame_ready(answer)) return answer;
    // At the leave-bus unit the frame is abandoned and the answer tells the bus to drop the
    // device.
    if (frame_->leave_bus_at == frame_->next) {
        frame_.reset();
        answer.leave_bus = true;
        return answer;
    }
    const std::size_t k = frame_->next++;
    frame_->units.fill(k, unit);
    answer.bytes = data_unit_size;
    if (frame_->cut && frame_->cut->unit == k) {
        // A transfer ended short carries nothing behind its bytes.
        answer.bytes = frame_->cut->bytes;
        std::fill(unit.begin() + static_cast<std::ptrdiff_t>(answer.bytes), unit.end(), std::uint8_t{0});
    }
    if (frame_->next == frame_->last) {
        // Only frames sent to their full unit count are counted; a cut unit does not stop the
        // count.
        if (frame_->last == frame_->units.unit_count()) ++sent_;
        frame_.reset();
    }
    return answer;
}

// Paced: the frames whose time has come are captured into the on-board buffer
// while it has room (the frame being sent holds a place) and dropped once it
// is full; they are counted without a step per frame, however long the reader was away.
void Sim_camera::capture_due_frames() {
    if (!paced() || frames_left_ == 0) return;
    const auto now = clock_();
    if (now < next_frame_at_) return;
    // For example, with a 10 ms period, the next frame due at 0 and now 25 ms, 3 frames are due.
    // With capacity 4 and 1 held, all 3 are kept; with 3 held, 1 is kept and 2 are dropped.
    auto due = static_cast<std::uint64_t>((now - next_frame_at_) / frame_period_) + 1;
    if (frames_left_ > 0) due = std::min(due, static_cast<std::uint64_t>(frames_left_));
    const std::uint64_t held = buffered_.size() + (frame_ ? 1 : 0);
    const auto capacity = static_cast<std::uint64_t>(config_.onboard_buffer_frames);
    const std::uint64_t kept = std::min(due, capacity > held ? capacity - held : 0);
    for (std::uint64_t k = 1; k <= kept; ++k) buffered_.push_back(frame_count_ + static_cast<std::uint32_t>(k));
    dropped_ += due - kept;
    // Counts advance for dropped frames too, leaving gaps in the kept frames' counts.
    frame_count_ += static_cast<std::uint32_t>(due);
    if (frames_left_ > 0) frames_left_ -= static_cast<std::int64_t>(due);
    // Due times stay on the period grid however late the call is.
    next_frame_at_ += static_cast<std::int64_t>(due) * frame_period_;
}

// Begins the next frame when there is one; otherwise says when to ask again.
bool Sim_camera::next_frame_ready(Data_answer& wait) {
    if (!in_transit_.empty()) return transit_frame_ready(wait);
    if (paced()) {
        if (buffered_.empty()) {
            // retry_at is set only while more frames will come.
            if (frames_left_ != 0) wait.retry_at = next_frame_at_;
            return false;
        }
        start_frame(buffered_.front());
        buffered_.pop_front();
        return true;
    }
    // Unpaced, each frame is made when the reader asks, up to the burst's count.
    if (frames_left_ == 0) return false;
    if (frames_left_ > 0) --frames_left_;
    start_frame(++frame_count_);
    return true;
}

// A stopped run's frames go out first, each in its turn.
bool Sim_camera::transit_frame_ready(Data_answer& wait) {
    const auto now = clock_();
    if (now < next_transit_at_) {
        wait.retry_at = next_transit_at_;
        return false;
    }
    const std::size_t units = in_transit_.front().unit_count();
    // In-transit frames bypass the next-frame faults.
    frame_.emplace(Frame_in_flight{std::move(in_transit_.front()), 0, units, {}, {}});
    in_transit_.pop_front();
    next_transit_at_ = now + transit_apart_;
    return true;
}

void Sim_camera::start_frame(std::uint32_t frame_count) {
    // The next-frame faults apply to one frame and are then cleared.
    const Frame_faults faults = std::exchange(next_frame_faults_, {});
    Frame_units units(pixels_, frame_count, faults.damage);
    // At least one unit goes out, even when units_sent is 0.
    const std::size_t last = std::min(units.unit_count(), faults.units_sent.value_or(units.unit_count()));
    frame_.emplace(
        Frame_in_flight{std::move(units), 0, std::max<std::size_t>(last, 1), faults.leave_bus_at, faults.cut});
}

void Sim_camera::wake_reader() {
    std::lock_guard lock(link_mutex_);
    if (link_) link_->data_ready();
}

std::vector<std::string> Sim_camera::commands_received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::uint64_t Sim_camera::dropped_frames() {
    std::lock_guard lock(mutex_);
    capture_due_frames();
    return dropped_;
}

std::uint64_t Sim_camera::frames_sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

void Sim_camera::fail_command(const std::string& word, const std::string& reply, int times) {
    add_fault({word, Fault_kind::error_reply, reply, times});
}

void Sim_camera::withhold_reply(const std::string& word, int times) {
    add_fault({word, Fault_kind::withheld_reply, {}, times});
}

void Sim_camera::ignore_command(const std::string& word, int times) {
    add_fault({word, Fault_kind::ignored, {}, times});
}

void Sim_camera::pass_command(const std::string& word, int times) {
    add_fault({word, Fault_kind::passed, {}, times});
}

void Sim_camera::send_withheld_replies() {
    std::vector<std::vector<std::uint8_t>> replies;
    {
        std::lock_guard lock(mutex_);
        // The replies are moved out so that the link is called without mutex_; sent in the order
        // they were kept.
        replies.swap(withheld_replies_);
    }
    std::lock_guard lock(link_mutex_);
    for (auto& reply : replies)
        if (link_) link_->late_reply(std::move(reply));
}

void Sim_camera::stall_stream(bool stalled) {
    {
        std::lock_guard lock(mutex_);
        stalled_ = stalled;
    }
    // Unstalling wakes the reader so that it asks again.
    if (!stalled) wake_reader();
}

void Sim_camera::damage_next_frame(Frame_damage damage) {
    std::lock_guard lock(mutex_);
    next_frame_faults_.damage = damage;
}

void Sim_camera::truncate_next_frame(std::size_t units) {
    std::lock_guard lock(mutex_);
    next_frame_faults_.units_sent = units;
}

void Sim_camera::leave_bus_in_next_frame(std::size_t unit) {
    std::lock_guard lock(mutex_);
    next_frame_faults_.leave_bus_at = unit;
}

void Sim_camera::cut_unit_in_next_frame(std::size_t unit, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    // The cut length is clamped to between 1 and a whole unit.
    next_frame_faults_.cut = Cut_unit{unit, std::clamp<std::size_t>(bytes, 1, data_unit_size)};
}

void Sim_camera::keep_in_transit_at_next_stop(std::size_t frames, std::chrono::steady_clock::duration apart) {
    std::lock_guard lock(mutex_);
    transit_at_next_stop_ = frames;
    // apart also spaces the first in-transit frame from the stop.
    transit_apart_ = apart;
}

void Sim_camera::count_from_at_next_arm(std::uint32_t first) {
    std::lock_guard lock(mutex_);
    first_count_at_next_arm_ = first;
}

}  // namespace sim
