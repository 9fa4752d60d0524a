/*
 * Keeps one process-wide table of the devices whose path carries the configured vendor and product
 * ids. enumerate_devices clears it and asks the current driver to enumerate the interface class.
 * The driver calls record once per path, with a null context. found_device and found_device_count
 * read the result, and t_driver_config changes the ids that later enumerations match.
 */
#include "usb_driver/device_table.h"

#include "usb_driver/driver_backend.h"

#include <cstring>
#include <optional>
#include <string>

namespace usb {

namespace {

struct Table {
    std::uint32_t vendor_id = 0x1A2B;  // configured by the device module before any enumeration
    std::uint32_t product_id = 0x4001;
    int count = 0;
    Found_device devices[max_devices];
};

Table& table()
{
    static Table instance;
    return instance;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Up to four hexadecimal digits behind the key; nullopt when the key is absent.
std::optional<std::uint32_t> id_after(const std::string& path, const char* key)
{
    auto at = path.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    std::uint32_t id = 0;
    // Reads at most four characters and stops at the first non-hex one, so a path holding
    // "VID_12G" gives 0x12.
    for (std::size_t i = at + std::strlen(key), end = i + 4; i < end && i < path.size(); ++i) {
        int digit = hex_digit(path[i]);
        if (digit < 0)
            break;
        id = id * 16 + static_cast<std::uint32_t>(digit);
    }
    return id;
}

void record(void*, const char* found)
{
    Table& state = table();
    std::string path(found);
    // Upper-casing first lets the keys match lower-case paths, and the stored path is upper-case
    // too.
    for (char& c : path)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    auto vendor = id_after(path, "VID_");
    auto product = id_after(path, "PID_");
    if (!vendor || !product || *vendor != state.vendor_id || *product != state.product_id)
        return;
    // A device found after the table is full, or one whose path is too long, is dropped without a
    // report.
    if (state.count >= max_devices || path.size() > T_DEV_MAX_PATH)
        return;
    Found_device& device = state.devices[state.count++];
    device.vendor_id = *vendor;
    device.product_id = *product;
    // path.size() is at most T_DEV_MAX_PATH here, so the terminator still fits the buffer of
    // T_DEV_MAX_PATH + 1.
    std::memcpy(device.path, path.c_str(), path.size() + 1);
}

}  // namespace

int enumerate_devices()
{
    Table& state = table();
    // Clearing first keeps entries from an earlier enumeration out of this one.
    state.count = 0;
    for (Found_device& device : state.devices)
        device = Found_device{};
    // A failed enumeration answers 0 even if record had already stored entries; those stay in the
    // array but found_device cannot reach them.
    if (!current_driver().enumerate(platform::usb_driver_interface_class, record, nullptr))
        state.count = 0;
    return state.count;
}

const Found_device* found_device(int index)
{
    Table& state = table();
    return index >= 0 && index < state.count ? &state.devices[index] : nullptr;
}

int found_device_count() { return table().count; }

}  // namespace usb

// Answers 1 only for a recognised type with a non-null value; the second argument is ignored.
int t_driver_config(int type, int, const std::uint32_t* value)
{
    if (!value)
        return 0;
    if (type == T_DRIVER_CONFIG_VENDOR_ID)
        usb::table().vendor_id = *value;
    else if (type == T_DRIVER_CONFIG_PRODUCT_ID)
        usb::table().product_id = *value;
    else
        return 0;
    return 1;
}
