// The application's callbacks, and the handlers through which the
// camera-interface library reports images and events on its own threads.
#include <cstdint>

#include "camera_control/log_address.h"
#include "camera_control/oru_camera_control.h"
#include "logging/oru_log.h"
#include "logging/scoped_timer.h"

namespace oru {
namespace {

// The value handed to EnableEvents each time the event handler is registered.
constexpr std::uint32_t all_events = 11;

// How many library handlers are running on this thread; a nested handler adds one more.
thread_local int handlers_running = 0;

// Counts a handler on its thread for as long as it runs.
class Handler_scope {
public:
    Handler_scope() { ++handlers_running; }
    ~Handler_scope() { --handlers_running; }
    Handler_scope(const Handler_scope&) = delete;
    Handler_scope& operator=(const Handler_scope&) = delete;
};

kx::Logger_record& handler_logger() { return class_logger("OruCameraControl"); }

OruCameraControlEventEx widened(const OruCameraEvent& event)
{
    OruCameraControlEventEx record;
    record.value = event.value;
    // Only value and the eight values are copied; the record's other members keep their defaults.
    for (int i = 0; i < 8; ++i) record.values[i] = event.values[i];
    return record;
}

}  // namespace

void oru_image_handler(void* data, void* context)
{
    // A handler called without a context does nothing.
    if (context == nullptr) return;
    ORU_LOG(handler_logger(), log_trace, "Handling an image callback!");
    // Constructed before the frame, so this thread counts as inside a handler for the frame's
    // whole life, including the leave that may release the control.
    const Handler_scope scope;
    auto& control = *static_cast<OruCameraControl*>(context);
    const OruCameraControl::Frame frame(control);
    // A control being destroyed hands nothing on: its release may be waiting
    // for this very call.
    if (!control.Destroyed()) control.ImageCallback(data);
}

void oru_event_handler(OruCameraEvent* event, void* context)
{
    if (context == nullptr) return;
    ORU_LOG(handler_logger(), log_trace, "Handling an event callback!");
    const Handler_scope scope;
    auto& control = *static_cast<OruCameraControl*>(context);
    const OruCameraControl::Frame frame(control);
    // Same order as the image handler: counted on the thread, entered as a call, then handed on
    // only while the control is not being destroyed.
    if (!control.Destroyed()) control.EventCallback(event);
}

// True on a thread that is running either handler, however deeply nested.
bool inside_interface_handler() { return handlers_running > 0; }

// Handed over once: the library's setter waits for handler calls in progress
// on other threads, and one of those may be waiting for this thread.
bool OruCameraControl::RegisterEventHandler()
{
    if (m_Camera == nullptr) return false;
    // exchange lets only the first caller hand the handler over, and a failed hand-over clears the
    // flag so a later call can try again; events are enabled on every call.
    if (!m_EventHandlerSet.exchange(true) && !m_Camera->SetEventCallback(oru_event_handler, this)) {
        m_EventHandlerSet = false;
        return false;
    }
    return m_Camera->EnableEvents(all_events);
}

bool OruCameraControl::SetCameraControlCallback(OruCameraControlCallback callback, void* context)
{
    const Frame frame(*this);
    // Only this callback and control_context change. The context is shared with the Ex callback,
    // so whichever of the two setters ran last sets the context both receive.
    m_Callbacks.change([&](Application_callback_set& set) {
        set.control = callback;
        set.control_context = context;
    });
    ORU_LOG(m_Logger, log_trace, "OruCameraControl::SetCameraControlCallback() func:0x%08x, context:0x%08x\n",
            log_address(callback), log_address(context));
    // Setting a callback also registers the event handler, and that registration decides the
    // result.
    return RegisterEventHandler();
}

bool OruCameraControl::SetCameraControlCallbackEx(OruCameraControlCallbackEx callback, void* context)
{
    const Frame frame(*this);
    m_Callbacks.change([&](Application_callback_set& set) {
        set.control_ex = callback;
        set.control_context = context;
    });
    ORU_LOG(m_Logger, log_trace, "OruCameraControl::SetCameraControlCallbackEx() func:0x%08x, context:0x%08x\n",
            log_address(callback), log_address(context));
    return RegisterEventHandler();
}

bool OruCameraControl::SetImageNotificationCallback(OruImageNotificationCallback callback, void* context)
{
    const Frame frame(*this);
    m_Callbacks.change([&](Application_callback_set& set) {
        set.notification = callback;
        set.notification_context = context;
    });
    ORU_LOG(m_Logger, log_trace, "OruCameraControl::SetImageNotificationCallback() func:0x%08x, context:0x%08x\n",
            log_address(callback), log_address(context));
    return RegisterEventHandler();
}

bool OruCameraControl::SetImageCallback(OruImageCallback callback, void* context)
{
    const Frame frame(*this);
    m_Callbacks.change([&](Application_callback_set& set) {
        set.image = callback;
        set.image_context = context;
    });
    ORU_LOG(m_Logger, log_trace, "OruCameraControl::SetImageCallback() func:0x%08x, context:0x%08x\n",
            log_address(callback), log_address(context));
    // Handed over once, as the event handler.
    if (m_Camera == nullptr) return false;
    // Same once-only hand-over as the event handler, but no events are enabled here.
    if (!m_ImageHandlerSet.exchange(true) && !m_Camera->SetImageCallback(oru_image_handler, this)) {
        m_ImageHandlerSet = false;
        return false;
    }
    return true;
}

bool OruCameraControl::SetTextCommandCallback(OruTextCommandCallback callback, void* context)
{
    const Frame frame(*this);
    m_Callbacks.change([&](Application_callback_set& set) {
        set.text_command = callback;
        set.text_command_context = context;
    });
    // Stored without registering anything with the library; always true.
    return true;
}

bool OruCameraControl::SetScratchPadCallback(OruScratchPadCallback callback, void* context)
{
    const Frame frame(*this);
    m_Callbacks.change([&](Application_callback_set& set) {
        set.scratch_pad = callback;
        set.scratch_pad_context = context;
    });
    return true;
}

void OruCameraControl::DetachHandlers()
{
    if (m_Camera == nullptr) return;
    // exchange(false) withdraws a handler only when it was handed over, and only once however
    // often this is called.
    if (m_ImageHandlerSet.exchange(false)) m_Camera->SetImageCallback(nullptr, nullptr);
    if (m_EventHandlerSet.exchange(false)) m_Camera->SetEventCallback(nullptr, nullptr);
}

void OruCameraControl::ImageCallback(void* data)
{
    m_Callbacks.call([data](const Application_callback_set& set) {
        // Null data is not handed to the application.
        if (set.image != nullptr && data != nullptr) set.image(data, set.image_context);
    });
}

void OruCameraControl::EndAcquisitionOnDisconnect()
{
    // The library's image thread is ended too, so nothing waits on a camera that is gone.
    if (m_Acquiring.exchange(false)) m_Camera->Stop();
    // Reported as a communication failure whether or not acquisition was running.
    m_LastError = ORU_ERROR_CAMERA_COMM_FAILURE;
}

void OruCameraControl::ReportConnection(const Application_callback_set& set, const char* event_name,
                                        const char* code_name, std::int32_t code)
{
    ORU_LOG(m_Logger, log_error, "OruCameraControl::EventCallback() - %s - camera_control_callback:0x%08x", event_name,
            log_address(set.control));
    // Only the plain control callback hears of connection changes; the Ex callback is not called
    // for them.
    if (set.control == nullptr) return;
    ORU_LOG(m_Logger, log_error, "OruCameraControl::EventCallback() - calling back into the app with %s", code_name);
    set.control(code, set.control_context);
    ORU_LOG(m_Logger, log_error, "OruCameraControl::EventCallback() - returning from the app after %s event", code_name);
}

void OruCameraControl::EventCallback(const OruCameraEvent* event)
{
    // Null events and ids outside 0 to CAMERA_EVENT_MAX are dropped without a log;
    // CAMERA_EVENT_MAX itself is logged as invalid.
    if (event == nullptr || event->event_id < 0 || event->event_id > CAMERA_EVENT_MAX) return;
    const std::int32_t id = event->event_id;
    if (id == CAMERA_EVENT_MAX) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: invalid event id");
        return;
    }
    // Acquisition is ended before the application's callback runs, so that callback finds the
    // control already not acquiring.
    if (id == CAMERA_EVENT_DISCONNECT) EndAcquisitionOnDisconnect();
    // A camera off the bus may power up again with its flash page memory cleared.
    if (id == CAMERA_EVENT_DISCONNECT || id == CAMERA_EVENT_RECONNECT) m_TapBalance.MemoryLost();
    m_Callbacks.call([&](const Application_callback_set& set) {
        // Ids 0 to 5 go to both control callbacks, the plain one with the id alone and the Ex one
        // with the widened record; either may be unset.
        if (id <= 5) {
            OruCameraControlEventEx record = widened(*event);
            if (set.control != nullptr) set.control(id, set.control_context);
            if (set.control_ex != nullptr) set.control_ex(id, &record, set.control_context);
        } else if (id == CAMERA_EVENT_IMAGE_PENDING) {
            if (set.notification == nullptr) return;
            // Only the application's pending-image notification is timed, and its time is logged.
            ORU_SCOPED_TIMER("pending image callback execution time", m_Logger);
            set.notification(0, set.notification_context);
        } else if (id == 7) {
            // Id 7 reaches the notification callback as 1, where the pending image gave 0.
            if (set.notification != nullptr) set.notification(1, set.notification_context);
        } else if (id == CAMERA_EVENT_DISCONNECT) {
            ReportConnection(set, "CAMERA_EVENT_DISCONNECT", "ORU_CAMERA_CONTROL_DISCONNECT", ORU_CAMERA_CONTROL_DISCONNECT);
        } else if (id == CAMERA_EVENT_RECONNECT) {
            ReportConnection(set, "CAMERA_EVENT_RECONNECT", "ORU_CAMERA_CONTROL_RECONNECT", ORU_CAMERA_CONTROL_RECONNECT);
        }
    });
}

}  // namespace oru
