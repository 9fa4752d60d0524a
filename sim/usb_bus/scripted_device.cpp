/*
 * A behaviour that a test scripts: each command is logged and answered from a FIFO of queued
 * replies, stream units go out one per next_data in push order, and control requests answer one
 * fixed reply or stall. A single mutex guards all state, so test calls and bus calls may
 * interleave. link_ is set by plugged and cleared by unplugged, so push_data wakes the bus only
 * while the device is plugged in.
 */
#include "sim/usb_bus/scripted_device.h"

#include <algorithm>

namespace sim {

void Scripted_device::queue_reply(Bytes reply)
{
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
}

void Scripted_device::push_data(Bytes unit)
{
    // An empty unit is dropped: a next_data answer of 0 bytes means nothing to send, not an empty
    // unit.
    if (unit.empty())
        return;
    std::lock_guard lock(mutex_);
    if (unit.size() > data_unit_size)
        unit.resize(data_unit_size);
    units_.push_back(std::move(unit));
    // Called with mutex_ held, so the unit is already queued when the bus asks next_data again.
    if (link_)
        link_->data_ready();
}

void Scripted_device::set_control_reply(Bytes reply)
{
    std::lock_guard lock(mutex_);
    control_reply_ = std::move(reply);
}

void Scripted_device::stall_control(bool stall)
{
    std::lock_guard lock(mutex_);
    stall_control_ = stall;
}

std::vector<Scripted_device::Bytes> Scripted_device::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

void Scripted_device::plugged(Bus_link& link)
{
    std::lock_guard lock(mutex_);
    link_ = &link;
}

void Scripted_device::unplugged()
{
    std::lock_guard lock(mutex_);
    link_ = nullptr;
}

std::optional<std::size_t> Scripted_device::control(const Control_setup& setup, std::span<std::uint8_t> data)
{
    std::lock_guard lock(mutex_);
    if (stall_control_)
        return std::nullopt;
    // Host-to-device data is accepted whole and ignored; its length is the answer.
    if (!(setup.request_type & 0x80))
        return data.size();
    // A 10-byte reply with wLength 4 sends 4 bytes; with wLength 64 it sends all 10.
    std::size_t bytes = std::min(data.size(), control_reply_.size());
    std::copy_n(control_reply_.begin(), bytes, data.begin());
    return bytes;
}

std::optional<std::vector<std::uint8_t>> Scripted_device::command(std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    commands_.emplace_back(bytes.begin(), bytes.end());
    // The command stays logged without a reply; a reply queued later goes to the next command.
    if (replies_.empty())
        return std::nullopt;
    Bytes reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
}

Data_answer Scripted_device::next_data(std::span<std::uint8_t> unit)
{
    std::lock_guard lock(mutex_);
    // The default answer, 0 bytes and no retry_at, leaves the request pending until push_data
    // calls data_ready.
    if (units_.empty())
        return {};
    const Bytes& next = units_.front();
    // push_data cuts units to data_unit_size and the bus gives that much room, so the copy fits.
    std::copy(next.begin(), next.end(), unit.begin());
    Data_answer answer;
    answer.bytes = next.size();
    units_.pop_front();
    return answer;
}

}  // namespace sim
