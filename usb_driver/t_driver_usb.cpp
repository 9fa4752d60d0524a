// The library-level entry points: enumeration results, texts, memory and log.
#include "kx_usb_transport.h"

#include "usb_driver/device_table.h"
#include "usb_driver/page_block.h"
#include "usb_driver/usb_print.h"

#include <cstdarg>
#include <cstring>

// Nothing is set up or torn down: both calls always answer 1.
int t_driver_initialize(void) { return 1; }

int t_driver_uninitialize(void) { return 1; }

// The count comes straight from usb::enumerate_devices.
int t_driver_get_num_devices(void) { return usb::enumerate_devices(); }

// Either output pointer may be null and is then skipped. An index that found_device does not know
// answers 0 without touching either one.
int t_driver_device_vid_pid(int index, std::uint32_t* vendor_id, std::uint32_t* product_id)
{
    const usb::Found_device* device = usb::found_device(index);
    if (!device) {
        usb::print("***ERROR*** - t_driver_device_vid_pid() - index:%d is out of range %d\n", index,
                   usb::found_device_count());
        return 0;
    }
    if (vendor_id)
        *vendor_id = device->vendor_id;
    if (product_id)
        *product_id = device->product_id;
    return 1;
}

int t_driver_device_path(int index, char* buffer, int length)
{
    usb::print("[USB.DLL] - t_driver_device_path() index:%d  path:0x%08x path_len:%d\n", index,
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(buffer)), length);
    const usb::Found_device* device = usb::found_device(index);
    if (!device) {
        usb::print("[USB.DLL] index:%d is out of range (%d)\n", index, usb::found_device_count());
        return 0;
    }
    // The path plus its terminator must fit: a path of 10 characters needs a length of 11 or more.
    // Otherwise the call answers 0 and leaves the buffer as it was.
    if (!buffer || length <= 0 || std::strlen(device->path) >= static_cast<std::size_t>(length))
        return 0;
    std::strcpy(buffer, device->path);
    return 1;
}

const char* t_driver_get_version_str(void) { return "0.01"; }

const char* t_driver_get_type_str(void) { return "DEVICE"; }

int t_driver_get_version(void) { return 1; }

int t_driver_get_type(void) { return 1; }

const char* kx_module_get_version(void) { return "BUILD_VERSION"; }

const char* t_get_error_str(void) { return "no error"; }

// Blocks come from the page-block allocator and go back through t_mem_free.
void* t_mem_alloc(std::uint64_t size) { return usb::page_block_alloc(size); }

void t_mem_free(void* block) { usb::page_block_free(block); }

// The debug and log-configuration entry points do nothing; t_mem_alloc_dbg always answers null.
void* t_mem_alloc_dbg(void) { return nullptr; }

void t_mem_free_dbg(void) {}

void t_mem_report(void) {}

void t_log_config(void) {}

// Forwards the variable arguments as a va_list to usb::log_line, which adds the time, thread and
// place.
void t_log(const char* file, const char* function, int line, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    usb::log_line(file, function, line, format, arguments);
    va_end(arguments);
}
