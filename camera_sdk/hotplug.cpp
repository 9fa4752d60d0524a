#include "camera_sdk/hotplug.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "camera_sdk/camera_access.h"
#include "camera_sdk/log.h"
#include "camera_sdk/sdk_calls.h"
#include "camera_sdk/serial_numbers.h"
#include "camera_sdk/thread_error_block.h"
#include "kx_camera_sdk.h"

namespace camera_sdk {

namespace {

constexpr int reply_size = 1024;

// Each start begins a run of its own, and a thread listens only while its run
// is the current one: a thread a stop left to end by itself (the stop was made
// on a thread of the SDK) never listens beside the thread of a later start.
// Thread contract: `control` serialises start and stop (the thread object,
// `startable` and `last_run`); `callbacks` guards the callback pointers and
// contexts; `current_run` (0: none) is read and ended by the threads too.
struct Hotplug {
    std::mutex control;
    bool startable = false;
    std::thread thread;
    std::uint64_t last_run = 0;
    std::atomic<std::uint64_t> current_run{0};

    std::mutex callbacks;
    kx_camera_connect_callback connect = nullptr;
    void* connect_context = nullptr;
    kx_camera_disconnect_callback disconnect = nullptr;
    void* disconnect_context = nullptr;
};

// Never destroyed: a thread left to end by itself may still use it while the
// process exits.
Hotplug& hotplug()
{
    static auto* state = new Hotplug;
    return *state;
}

// A camera that cannot be read now (this process may have it open already)
// keeps the serial number it is known by: it stays reachable under it.
std::string arriving_serial_number(const std::string& device_id, std::string& speed)
{
    std::string serial_number;
    read_serial_number_and_usb_speed(device_id, serial_number, &speed);
    if (serial_number.empty()) {  // not read
        if (auto known = known_serial_number(device_id))
            return *known;
        serial_number = device_id;
    }
    remember_serial_number(device_id, serial_number);
    return serial_number;
}

using Clock = std::chrono::steady_clock;

// What a callback is told of one event.
struct Report {
    bool arrival = false;
    std::string serial_number;
    int port_type = KX_CAMERA_USB_UNKNOWN;
    Clock::time_point heard;
};

void read_arrival(const std::string& device_id, Report& report)
{
    KX_TRACE("Camera Connect with device ID %s", device_id.c_str());
    std::string speed;
    report.arrival = true;
    report.serial_number = arriving_serial_number(device_id, speed);
    KX_TRACE("Camera Connect with usb speed %s", speed.c_str());
    report.port_type = usb_port_type(speed);
    KX_TRACE("Camera Connect with usb speed enum %d", report.port_type);
}

void read_removal(const std::string& device_id, Report& report)
{
    KX_TRACE("Camera Disonnect");
    report.serial_number = serial_number_of(device_id);
}

void deliver(Hotplug& state, const Report& report)
{
    std::unique_lock lock(state.callbacks);
    if (report.arrival) {
        auto callback = state.connect;
        auto context = state.connect_context;
        lock.unlock();
        if (callback)
            callback(report.serial_number.c_str(), report.port_type, context);
    } else {
        auto callback = state.disconnect;
        auto context = state.disconnect_context;
        lock.unlock();
        if (callback)
            callback(report.serial_number.c_str(), context);
    }
}

// Ends the run unless a stop or a later start has already replaced it.
void end_run(Hotplug& state, std::uint64_t run)
{
    state.current_run.compare_exchange_strong(run, 0);
}

enum class Heard { event, nothing, end };

// Waits in the device module for the next event and reads what its callback is told.
Heard listen(Hotplug& state, std::uint64_t run, Report& report)
{
    KX_INFO(" Listening for connects and disconnects");
    char reply[reply_size] = {};
    auto wait = main_api().kx_device_module_get_data;
    int status = wait ? wait(camera_module_name, "connect_disconnect", reply, reply_size - 1)
                      : KX_ERROR_MEMORY_DEALLOCATE;
    if (status) {
        KX_ERROR("ORU_MID_GRADE_CAMERA_DEVICE module connect_disconnect command failed with error %d", status);
        end_run(state, run);
        return Heard::end;
    }
    if (state.current_run != run) {
        KX_INFO("Breaking out of connect_disconnect loop");
        return Heard::end;
    }
    if (!reply[0])
        return Heard::nothing;  // released without an event
    auto event = parse_connect_disconnect_reply(reply);
    report.heard = Clock::now();
    if (event.kind == 1)
        read_arrival(event.device_id, report);
    else
        read_removal(event.device_id, report);
    return Heard::event;
}

// Listens inside the SDK, so that a close made on another thread unloads
// nothing under it, and calls the callbacks outside: a callback's disarm waits
// for an acquisition thread whose own callback may be closing the SDK, which
// waits for the calls inside. Back from a callback, a thread whose run a stop
// or a close ended meanwhile leaves.
void camera_connect_disconnect_loop(Hotplug& state, std::uint64_t run)
{
    mark_sdk_thread();
    Clock::time_point delivered{};  // when the event last delivered was heard
    bool back_from_delivery = false;
    for (;;) {
        Report report;
        {
            Sdk_call inside;
            if (inside && back_from_delivery) {
                std::chrono::duration<double> elapsed = Clock::now() - delivered;
                KX_INFO("Bottom  of connect_disconnect loop time elapsed = %f", elapsed.count());
            }
            back_from_delivery = false;
            Heard heard = inside && state.current_run == run ? listen(state, run, report) : Heard::end;
            if (heard == Heard::end) {
                if (inside)
                    KX_INFO("Leaving  connect_disconnect thread function");
                return;
            }
            if (heard == Heard::nothing)
                continue;
        }
        deliver(state, report);
        delivered = report.heard;
        back_from_delivery = true;
    }
}

// Joins a thread that is no longer asked to run (it ended, or was released).
// A thread of the SDK leaves it to end by itself instead: its callback may be
// waiting for the calling thread (a disarm joining the acquisition thread that
// closes or opens the SDK).
void join_ended_thread(std::thread& thread)
{
    if (!thread.joinable())
        return;
    if (on_sdk_thread())
        thread.detach();
    else
        thread.join();
}

void start_connect_disconnect_thread_if_not_started()
{
    auto& state = hotplug();
    std::lock_guard lock(state.control);
    if (!state.startable || state.current_run != 0)
        return;
    join_ended_thread(state.thread);
    std::uint64_t run = ++state.last_run;
    state.current_run = run;
    state.thread = std::thread(camera_connect_disconnect_loop, std::ref(state), run);
}

}  // namespace

Hotplug_event parse_connect_disconnect_reply(std::string_view reply)
{
    auto comma = reply.find(',');
    if (comma == std::string_view::npos)
        return {};
    Hotplug_event event;
    event.kind = comma > 0 ? reply[comma - 1] - '0' : 0;
    event.device_id = std::string(reply.substr(comma + 1));
    return event;
}

int usb_port_type(std::string_view speed)
{
    if (speed == "USB 1.0")
        return KX_CAMERA_USB_1_0;
    if (speed == "USB 2.0")
        return KX_CAMERA_USB_2_0;
    if (speed == "USB 3.0")
        return KX_CAMERA_USB_3_0;
    return KX_CAMERA_USB_UNKNOWN;
}

void allow_connect_disconnect_thread()
{
    stop_connect_disconnect_thread_if_started();
    auto& state = hotplug();
    std::lock_guard lock(state.control);
    state.startable = true;
}

// A running thread is joined without the lock: a callback still running on it
// may set a callback meanwhile (which starts nothing: the thread is not startable).
int stop_connect_disconnect_thread_if_started()
{
    auto& state = hotplug();
    std::unique_lock lock(state.control);
    state.startable = false;
    if (state.current_run.exchange(0) == 0) {
        join_ended_thread(state.thread);  // it ended by itself
        return 0;
    }
    auto release = main_api().kx_device_module_set_data;
    int status = release ? release(camera_module_name, "connect_disconnect_release", nullptr, 0)
                         : KX_ERROR_MEMORY_DEALLOCATE;
    if (status) {
        KX_ERROR("%s module connect_disconnect_release command failed with error %d", camera_module_name, status);
        return fail(status);
    }
    std::thread ending = std::move(state.thread);
    lock.unlock();
    KX_INFO("Before join");
    join_ended_thread(ending);
    KX_INFO("After join");
    return 0;
}

}  // namespace camera_sdk

using namespace camera_sdk;

KX_CAMERA_API int kx_camera_set_camera_connect_callback(kx_camera_connect_callback callback, void* context)
{
    auto& state = hotplug();
    {
        std::lock_guard lock(state.callbacks);
        state.connect_context = context;
        state.connect = callback;
    }
    if (callback)
        return in_sdk(KX_OK, [] {
            start_connect_disconnect_thread_if_not_started();
            return 0;
        });
    return 0;
}

KX_CAMERA_API int kx_camera_set_camera_disconnect_callback(kx_camera_disconnect_callback callback, void* context)
{
    auto& state = hotplug();
    {
        std::lock_guard lock(state.callbacks);
        state.disconnect_context = context;
        state.disconnect = callback;
    }
    if (callback)
        return in_sdk(KX_OK, [] {
            start_connect_disconnect_thread_if_not_started();
            return 0;
        });
    return 0;
}
