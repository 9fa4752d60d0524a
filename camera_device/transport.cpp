/*
 * Loads the transport library into a fresh Transport, binds each required entry point by name and
 * then the optional ones. It publishes the result in a file-wide pointer only when every required
 * name was found. A failed load returns false and leaves any earlier bound transport in place.
 * Unload destroys the bound Transport with its library object, and transport() reads the pointer
 * without a lock under the thread contract above.
 */
#include "camera_device/transport.h"

#include <memory>

namespace camera_device {

namespace {

// The bound transport. Thread contract: written by load and unload on the
// thread that initialises the module, only read by other threads in between.
std::unique_ptr<Transport> bound;

template <class Function>
bool bind(const platform::Library& library, Function& function, const char* name)
{
    function = library.symbol<Function>(name);
    return function != nullptr;
}

bool bind_required(Transport& t)
{
    // The && chain stops at the first missing name, leaving the later pointers null; the caller
    // then drops the whole Transport.
    return bind(t.library, t.driver_config, "t_driver_config") &&
           bind(t.library, t.driver_initialize, "t_driver_initialize") &&
           bind(t.library, t.driver_uninitialize, "t_driver_uninitialize") &&
           bind(t.library, t.driver_get_num_devices, "t_driver_get_num_devices") &&
           bind(t.library, t.driver_device_path, "t_driver_device_path") &&
           bind(t.library, t.driver_device_create, "t_driver_device_create") &&
           bind(t.library, t.driver_device_create_path, "t_driver_device_create_path") &&
           bind(t.library, t.driver_device_destroy, "t_driver_device_destroy") &&
           bind(t.library, t.dev_open, "t_dev_open") && bind(t.library, t.dev_close, "t_dev_close") &&
           bind(t.library, t.dev_read_counted, "t_dev_read_counted") &&
           bind(t.library, t.dev_read_poll, "t_dev_read_poll") &&
           bind(t.library, t.dev_write, "t_dev_write") &&
           bind(t.library, t.dev_ioctl, "t_dev_ioctl");
}

void bind_optional(Transport& t)
{
    // Results are ignored, so a missing optional entry point stays null and callers must test it
    // before use.
    bind(t.library, t.mem_alloc, "t_mem_alloc");
    bind(t.library, t.mem_free, "t_mem_free");
    bind(t.library, t.mem_alloc_dbg, "t_mem_alloc_dbg");
    bind(t.library, t.mem_free_dbg, "t_mem_free_dbg");
    bind(t.library, t.mem_report, "t_mem_report");
}

}  // namespace

const Transport* transport() { return bound.get(); }

bool usb_driver_load(const char* file_name)
{
    auto t = std::make_unique<Transport>();
    t->library = platform::Library(file_name);
    if (!t->library || !bind_required(*t))
        return false;
    bind_optional(*t);
    // Set only after every required bind succeeded, so transport() hands out only fully bound
    // transports.
    bound = std::move(t);
    return true;
}

void usb_driver_unload()
{
    bound.reset();
}

}  // namespace camera_device
