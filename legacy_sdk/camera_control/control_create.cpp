// Construction and destruction of a camera control.
#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>

#include "camera_control/oru_camera_control.h"
#include "camera_control/parameter_tables.h"
#include "legacy_sdk/colour/instruction_sets.h"
#include "logging/oru_log.h"

namespace oru {
namespace {

constexpr const char* class_name = "OruCameraControl";

kx::Logger_record& control_class_logger() { return class_logger(class_name); }

// Destroys begun and not yet ended: those left to calls in progress end as
// the last of the calls returns. Thread-safe.
class Destroys_under_way {
public:
    void begin()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        ++m_Count;
    }
    // Notified under the lock, as the waiter may go on at once.
    void end()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        --m_Count;
        m_Ended.notify_all();
    }
    void await_none()
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Ended.wait(hold, [&] { return m_Count == 0; });
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Ended;
    int m_Count = 0;
};

Destroys_under_way& destroys_under_way()
{
    static Destroys_under_way destroys;
    return destroys;
}

}  // namespace

OruCameraControlImpl::OruCameraControlImpl(const char* name)
    : m_ImplLogger(class_name, name),
      m_SyncTable(name),
      m_TextProtocol(name),
      m_TapBalance(name),
      m_ImageManager(name),
      m_UseAvx2(DetectExtendedInstructionSets(m_ImplLogger)),
      m_CameraPipeline(m_UseAvx2, name),
      m_ScratchPadPipeline(m_UseAvx2, name)
{
    for (std::uint32_t id = 0; id < ORU_MAX_PARAMS; ++id) {
        m_ParameterAttrTranslateTable[id] = parameter_translation[id];
        m_HostParameterTable[id] = host_parameter_number(id);
    }
    for (int attribute = 0; attribute < 7; ++attribute) m_AttrTranslateTable[attribute] = attribute_translation[attribute];
}

OruCameraControlImpl::~OruCameraControlImpl() = default;

OruCameraControl::OruCameraControl(const char* name) : OruCameraControlImpl(name), m_Logger(class_name, name)
{
    LogAttributeTable();
}

// The camera interface outlives the control: its threads must not call back into a control that is gone.
OruCameraControl::~OruCameraControl() { DetachHandlers(); }

void OruCameraControl::LogAttributeTable()
{
    for (int attribute = 0; attribute < 7; ++attribute)
        ORU_LOG(m_Logger, log_trace, "m_ParameterAttrTranslateTable[%d]  :%d", attribute,
                m_AttrTranslateTable[attribute]);
}

OruCameraControl* OruCameraControl::Create(ICameraInterface* camera, const char* name)
{
    if (camera == nullptr) {
        ORU_LOG(control_class_logger(), log_error, "ICameraInterface is NULL!");
        return nullptr;
    }
    auto* control = new (std::nothrow) OruCameraControl(name != nullptr ? name : "");
    if (control == nullptr) {
        ORU_LOG(control_class_logger(), log_error, "Failed to create OruCameraControl!");
        return nullptr;
    }
    control->m_Camera = camera;
    control->m_SyncTable.SetCamera(camera);
    control->m_SyncTable.ShareLink(control->m_Link);
    control->m_TextProtocol.SetCamera(camera);
    control->m_TextProtocol.ShareLink(control->m_Link);
    control->m_TapBalance.SetTextProtocol(&control->m_TextProtocol);
    return control;
}

bool OruCameraControl::Destroy(OruCameraControl* control, std::shared_ptr<void> keeper)
{
    if (control == nullptr) {
        ORU_LOG(control_class_logger(), log_trace, "Already destroyed the OruCameraControl object!");
        return true;
    }
    control->BeginDestroy();
    destroys_under_way().begin();
    control->m_Keeper = std::move(keeper);
    // Inside a callback it waits for no other thread (see Callback_scope).
    if (!control->m_Frames.retire(!Callback_scope::inside_callback())) return false;
    control->Release();
    return true;
}

void OruCameraControl::BeginDestroy()
{
    m_Callbacks.close();
    m_Frames.announce_retire();
}

void OruCameraControl::Release()
{
    // Closed only now: a call that the destroy left the control to may have
    // started it again.
    Close();
    // The camera interface may go right after this: no handler of it runs on
    // the control any more.
    DetachHandlers();
    std::shared_ptr<void> keeper = std::move(m_Keeper);
    delete this;
    keeper.reset();
    destroys_under_way().end();
}

void OruCameraControl::AwaitDestroys() { destroys_under_way().await_none(); }

OruCameraControl* oru_camera_control_create(ICameraInterface* camera, const char* name)
{
    ORU_LOG(control_class_logger(), log_trace, "Creating a OruCameraControl object!");
    OruCameraControl* control = OruCameraControl::Create(camera, name);
    if (camera != nullptr) camera->SetCameraCommon(control);
    return control;
}

bool oru_camera_control_destroy(OruCameraControl* control, std::shared_ptr<void> keeper)
{
    ORU_LOG(control_class_logger(), log_trace, "Destroying a OruCameraControl object!");
    // The class logger stays: other controls may be logging through it.
    return OruCameraControl::Destroy(control, std::move(keeper));
}

}  // namespace oru
