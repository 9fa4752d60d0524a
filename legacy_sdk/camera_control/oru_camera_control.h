// One legacy camera as the library sees it: the camera faces the application
// calls (OruCameraInternal) and the common face the camera-interface library
// calls back (IOruCameraCommon), around the camera's register table, text
// protocol, tap-balance tables, image pool and colour pipelines.
//
// The bodies live in files by concern: construction (control_create.cpp),
// lifecycle and last error (control_lifecycle.cpp), connecting
// (control_connect.cpp), the common face's pool and
// text operations (control_common_face.cpp), forwarders to the tap balance and
// the pipelines (control_forwarders.cpp), parameters (control_parameters.cpp),
// acquisition, images, callbacks and text commands (control_acquisition.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "image_pool/image_manager.h"
#include "legacy_sdk/colour/color_pipeline.h"
#include "legacy_sdk/post_processing/frame_average.h"
#include "legacy_sdk/tap_balance/tap_balance.h"
#include "oru_camera_interface.h"
#include "oru_sdk.h"
#include "platform/progress_window.h"
#include "register_table/sync_table.h"
#include "text_protocol/text_protocol.h"
#include "unified_sdk_kernel/logger_record.h"

namespace oru {

// Name of a last-error code: the ORU_ERROR_* names for 0 to 17, a fixed text otherwise.
const char* oru_error_name(std::uint32_t code);

// The control's shared state and the helpers of its faces.
// Thread contract: see OruCameraControl.
class OruCameraControlImpl {
protected:
    explicit OruCameraControlImpl(const char* name);
    ~OruCameraControlImpl();

    std::uint32_t GetCfaPhase() const { return m_CfaPhase; }

    kx::Logger_record m_ImplLogger;
    std::uint32_t m_ExposureUnit = 0;  // 0 microseconds, 1 milliseconds
    std::int32_t m_TapsIndexOverride = -1;
    std::int32_t m_ReadoutSpeedIndexOverride = -1;
    ICameraInterface* m_Camera = nullptr;  // owned by its library
    std::int32_t m_ParameterAttrTranslateTable[ORU_MAX_PARAMS]{};
    std::int32_t m_AttrTranslateTable[7]{};
    std::int32_t m_HostParameterTable[ORU_MAX_PARAMS]{};
    std::atomic<std::uint32_t> m_CameraOpened{0};

    // Application callbacks and their contexts; m_CallbackLock guards them so
    // that one set while images arrive is swapped whole.
    mutable std::mutex m_CallbackLock;
    OruCameraControlCallback m_CameraControlCallback = nullptr;
    OruCameraControlCallbackEx m_CameraControlCallbackEx = nullptr;
    void* m_CameraControlContext = nullptr;
    OruImageNotificationCallback m_ImageNotificationCallback = nullptr;
    void* m_ImageNotificationContext = nullptr;
    OruImageCallback m_ImageCallback = nullptr;
    void* m_ImageContext = nullptr;
    OruTextCommandCallback m_TextCommandCallback = nullptr;
    void* m_TextCommandContext = nullptr;
    OruScratchPadCallback m_ScratchPadCallback = nullptr;
    void* m_ScratchPadContext = nullptr;

    // Attribute query selected through ORU_PARAM_CMD_ID_ATTR_ID.
    std::int32_t m_ORUParamIndex = 0;
    std::int32_t m_ORUAttrID = 0;
    std::int32_t m_ParamSyncTableIndex = -1;  // parameter 0 has no register
    std::int32_t m_SyncTableAttrIndex = 0;

    std::atomic<std::uint32_t> m_LastError{0};
    OruCameraState m_CameraState;
    std::uint32_t m_CfaPhase = 0;  // 0 to 4

    SyncTable m_SyncTable;
    TextProtocol m_TextProtocol;
    TapBalance m_TapBalance;
    ImageManager m_ImageManager;
    platform::ProgressWindow* m_ProgressWindow = nullptr;  // only while ConnectCommon loads tables

    // Averaging of the monochrome road.
    std::uint32_t m_ImageAvgFrameCountMax = 0;
    post_processing::Frame_average m_FrameAverage;

    bool m_UseAvx2 = false;
    ColorPipeline m_CameraPipeline;
    ColorPipeline m_ScratchPadPipeline;
    bool m_DemosaicAgain = false;

    std::int64_t m_ModelClockValues[6]{};
};

// Thread contract: the application's calls may come from any thread but are
// not serialised against each other by the control; the register table, the
// image pool, the tap balance and the pipelines lock themselves. The common
// face and the image and event handlers run on the camera-interface library's
// threads.
class OruCameraControl : public OruCameraInternal, public IOruCameraCommon, private OruCameraControlImpl {
public:
    // Null for a null camera interface or when the control cannot be made.
    static OruCameraControl* Create(ICameraInterface* camera, const char* name);
    static void Destroy(OruCameraControl* control);
    ~OruCameraControl() override;

    // OruCamera.
    bool Open() override;
    bool Close() override;
    bool IsOpen(std::uint32_t* opened) override;
    const char* GetCameraName() override;
    bool SetCameraName(const char* name) override;
    std::uint32_t GetDataTypeSize(std::uint32_t type) override;
    bool GetParameter(std::uint32_t id, std::uint64_t size, void* out) override;
    std::uint32_t GetParameterU32(std::uint32_t id) override;
    bool SetParameterU32(std::uint32_t id, std::uint32_t value) override;
    bool SetParameter(std::uint32_t id, const void* in) override;
    bool ResetCamera() override;
    OruImage* GetPendingImage() override;
    OruImage* GetLastPendingImage() override;
    bool FreeAllPendingImages() override;
    bool FreeImage(OruImage* image) override;
    bool StartEx(std::uint32_t option) override;
    bool Start() override;
    bool Stop() override;
    std::uint32_t AuxiliaryOperationA(std::uint32_t operation, std::uint32_t value, void* data) override;
    bool AuxiliaryOperationB(std::uint32_t operation, std::uint32_t value, void* data) override;
    bool RewriteExposureTime() override;
    const char* GetLastErrorName() override;
    std::uint32_t GetLastError() override;
    bool ClearLastError() override;
    bool SetTextCommand(const char* text) override;
    bool SetTextCommandCallback(OruTextCommandCallback callback, void* context) override;
    bool SetCameraControlCallback(OruCameraControlCallback callback, void* context) override;
    bool SetCameraControlCallbackEx(OruCameraControlCallbackEx callback, void* context) override;
    bool SetImageNotificationCallback(OruImageNotificationCallback callback, void* context) override;
    bool SetImageCallback(OruImageCallback callback, void* context) override;
    std::int32_t StartTriggerAcquisition() override;
    bool StopTriggerAcquisition(bool restart) override;
    bool SoftwareTrigger() override;

    // OruCameraInternal.
    bool ConcatenateColorTransform(std::uint32_t operation, std::uint32_t output_bit_depth) override;
    bool ConcatenateColorTransform(const double* matrix) override;
    bool SetInputLinearizationLut(const std::uint32_t* table, std::uint32_t channels, std::int32_t bits) override;
    bool SetOutputNonLinearizationLut(const std::uint32_t* table, std::uint32_t channels, std::int32_t bits) override;
    bool ClearColorTransform() override;
    bool CommitColorPipeline() override;
    OruColorImage* GetPendingColorImage(std::uint32_t mode) override;
    OruColorImage* GetLastPendingColorImage(std::uint32_t mode) override;
    bool FreeColorImage(OruColorImage* image) override;
    bool EnableTapBalance(std::uint32_t table, bool enable) override;
    bool SelectTable(std::uint32_t selection) override;
    bool GetTableConfig(std::uint32_t* rows, std::uint32_t* taps) override;
    bool GetTableData(std::uint32_t row, float* mV, float* gain1, float* gain2, float* gain3, float* gain4) override;
    bool GetTableData(std::uint32_t row, float* mV, float* gain1, float* gain2) override;
    bool SetTableConfig(std::uint32_t rows, std::uint32_t taps) override;
    bool SetTableData(std::uint32_t row, float mV, float gain1, float gain2, float gain3, float gain4) override;
    bool SetTableData(std::uint32_t row, float mV, float gain1, float gain2) override;
    bool WriteCurrentPageToFlash() override;
    bool LoadDataFromMasterFile(const char* path) override;
    bool WriteDataToCamera() override;
    float GetAuxiliaryValueA() override;
    float GetAuxiliaryValueB() override;
    float GetAuxiliaryValueC() override;
    float GetAuxiliaryValueD() override;
    std::uint32_t GetCameraInterfaceType() override;
    std::uint32_t SendData(const void* data, std::uint32_t length) override;
    std::uint32_t RecvData(void* data, std::uint32_t length, std::uint32_t timeout_ms) override;
    std::uint32_t GetImageAvgFrameCount() override;
    bool SetImageAvgFrameCount(std::uint32_t count) override;
    bool IsColorCamera() override;
    bool SetScratchPadCallback(OruScratchPadCallback callback, void* context) override;
    bool ScratchPadPostProcessImage(OruColorImage* image) override;
    bool ScratchPadConcatenateColorTransform(std::uint32_t operation, std::uint32_t output_bit_depth) override;
    bool ScratchPadConcatenateColorTransform(const double* matrix) override;
    bool ScratchPadSetInputLinearizationLut(const std::uint32_t* table, std::uint32_t channels,
                                            std::int32_t bits) override;
    bool ScratchPadSetOutputNonLinearizationLut(const std::uint32_t* table, std::uint32_t channels,
                                                std::int32_t bits) override;
    bool ScratchPadClearColorTransform() override;
    bool ScratchPadCommitColorPipeline() override;
    ICameraInterface* GetCameraInterface() override;

    // IOruCameraCommon.
    std::uint32_t ConnectCommon() override;
    std::uint32_t StopCameraCommon() override;
    std::uint32_t StartCommon() override;
    std::uint32_t StartTriggerCommon() override;
    std::uint32_t SendTextCommandCommon(const char* text, bool want_reply) override;
    std::uint32_t GetCameraParameter() override;
    OruCameraState* GetCameraState() override;
    bool ApplyGainToTapBalance() override;
    OruImage* GetFreePoolImage() override;
    OruImage* GetPendingPoolImage() override;
    bool SetPendingPoolImage(OruImage* image) override;
    bool ReleasePoolImage(OruImage* image) override;
    std::uint32_t GetImageFormat(OruImage* image) override;
    void FreeAllImages() override;

private:
    explicit OruCameraControl(const char* name);

    // Sends a text command and, when the protocol has a camera, takes its reply.
    bool SendText(const char* text);
    void LogAttributeTable();
    // Steps of ConnectCommon (control_connect.cpp).
    void ReadColourFacts(char (&buffer)[64]);
    void FixUpEarlyCamera();
    void ReadSerialNumber();
    void SelectModelClockValues();
    std::uint32_t ReadFpgaVersion();
    void LoadTapBalanceTables();
    static void ReportDownloadProgress(void* context, int done, int total);
    // Parameters by kind (control_parameters.cpp, control_host_parameters.cpp,
    // control_parameter_attributes.cpp). size is the bytes out holds.
    bool GetHiddenParameter(std::uint32_t id, std::uint64_t size, void* out);
    bool GetHostParameter(std::uint32_t id, std::uint64_t size, void* out);
    bool GetCameraSideParameter(std::uint32_t id, std::uint64_t size, void* out);
    bool SetHostParameter(std::uint32_t id, const void* in);
    bool SetCameraSideParameter(std::uint32_t id, std::uint32_t value);
    // A text register into out, bounded by size and terminated; fallback (when
    // not null) stands in for a failed read.
    bool ReadRegisterText(int index, std::uint64_t size, void* out, const char* fallback);
    bool ReadRoiBin(std::uint64_t size, void* out);
    bool WriteRoiBin(const void* in);
    bool UpdateParameters();
    bool SelectParameterAttribute(const void* in);
    bool GetParameterAttribute(std::uint64_t size, void* out);

    kx::Logger_record m_Logger;
};

// The camera manager's way in: makes the control and hands its common face to
// the camera interface (null when making it failed).
OruCameraControl* oru_camera_control_create(ICameraInterface* camera, const char* name);
void oru_camera_control_destroy(OruCameraControl* control);

}  // namespace oru
