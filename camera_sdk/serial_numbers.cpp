/*
 * Keeps the process-wide map from device id to serial number and reads serial numbers from
 * devices. Every map function holds the map's mutex for its whole body.
 * read_serial_number_and_usb_speed holds the device's key lock, opens the device through the
 * device manager and reads replies into the thread's own response buffer. After a successful open
 * it closes the device on every path.
 */
#include "camera_sdk/serial_numbers.h"

#include <map>
#include <mutex>

#include "camera_sdk/command_layer.h"
#include "camera_sdk/error_texts.h"
#include "camera_sdk/log.h"
#include "camera_sdk/sdk_binding.h"
#include "camera_sdk/thread_error_block.h"

namespace camera_sdk {

namespace {

// Serial numbers keep at most this many characters.
constexpr std::size_t serial_number_length = 127;

struct Serial_map {
    std::mutex mutex;
    std::map<std::string, std::string> serial_by_device;
};

Serial_map& serial_map()
{
    // A function-local static is built once, on first use, even when threads race to reach it.
    static Serial_map map;
    return map;
}

int read_text(Device_target device, const char* command, std::string& text)
{
    auto& buffer = thread_error_block().response_buffer;
    int status = send_get_command_internal(device, command, buffer, response_buffer_size);
    // text is assigned only on success, so a failed read leaves it as it was.
    if (status == 0)
        text = bounded_text(buffer, response_buffer_size);
    return status;
}

}  // namespace

int close_device(Device_handle* device)
{
    auto close = main_api().kx_close_device;
    return close ? close(device) : KX_ERROR_MEMORY_DEALLOCATE;
}

void remember_serial_number(const std::string& device_id, const std::string& serial_number)
{
    auto& map = serial_map();
    std::lock_guard lock(map.mutex);
    map.serial_by_device[device_id] = serial_number;
}

std::string serial_number_of(const std::string& device_id)
{
    auto& map = serial_map();
    std::lock_guard lock(map.mutex);
    return map.serial_by_device[device_id];
}

std::optional<std::string> known_serial_number(const std::string& device_id)
{
    auto& map = serial_map();
    std::lock_guard lock(map.mutex);
    auto found = map.serial_by_device.find(device_id);
    if (found == map.serial_by_device.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> device_with_serial_number(const std::string& serial_number)
{
    auto& map = serial_map();
    std::lock_guard lock(map.mutex);
    // The scan runs in key order, so when serial numbers repeat the smallest device id wins.
    for (const auto& [device_id, serial] : map.serial_by_device) {
        if (serial == serial_number)
            return device_id;
    }
    return std::nullopt;
}

std::vector<std::string> extract_device_ids(std::string_view list, std::string_view module_name)
{
    std::vector<std::string> ids;
    auto name = list.find(module_name);
    if (name == std::string_view::npos)
        return ids;
    // This skips the module name and one separator character. For example, list "M:a,b,." with
    // module "M" gives start 2, end 6, text "a,b," and the ids "a" and "b".
    auto start = name + module_name.size() + 1;
    if (start > list.size())
        return ids;
    auto end = list.find('.', start);
    if (end == std::string_view::npos)
        return ids;
    auto text = list.substr(start, end - start);
    // Each id ends at a comma; text after the last comma is not taken.
    for (auto comma = text.find(','); comma != std::string_view::npos; comma = text.find(',')) {
        ids.emplace_back(text.substr(0, comma));
        text.remove_prefix(comma + 1);
    }
    return ids;
}

platform::Key_locks::Hold hold_device(const std::string& device_id)
{
    // Never destroyed: a hot-plug thread left to end by itself may still probe while the process exits.
    static auto* devices = new platform::Key_locks;
    return platform::Key_locks::Hold(*devices, device_id);
}

int read_serial_number_and_usb_speed(const std::string& device_id, std::string& serial_number,
                                     std::string* usb_speed)
{
    KX_TRACE("open device with deviceId: %s", device_id.c_str());
    // A device opens once at a time: discovery and the hot-plug thread may probe the same one.
    auto hold = hold_device(device_id);
    auto open = main_api().kx_open_device;
    Device_handle* device = nullptr;
    int status = open ? open(camera_module_name, device_id.c_str(), &device) : KX_ERROR_MEMORY_DEALLOCATE;
    if (status) {
        KX_ERROR("Error opening device  with error %d", status);
        // fail records the status's text as this thread's last error and answers the status.
        return fail(status);
    }
    KX_TRACE("Enter get_serial_number_internal()");
    status = read_text({device}, "sernum", serial_number);
    KX_TRACE("get_serial_number_internal():  return from send_get_command_internal");
    KX_TRACE("Leave get_serial_number_internal()");
    if (status) {
        // The close's own status is dropped here; the caller gets the read's status.
        close_device(device);
        return status;
    }
    if (serial_number.size() > serial_number_length)
        serial_number.resize(serial_number_length);
    KX_TRACE("get_serial_number_internal returns %s", serial_number.c_str());
    if (serial_number.empty())
        serial_number = device_id;
    if (usb_speed) {
        status = read_text({device}, "usb_speed", *usb_speed);
        if (status) {
            close_device(device);
            return status;
        }
    }
    // After good reads the result is the close's status, so a failing close fails the whole call.
    return close_device(device);
}

}  // namespace camera_sdk
