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
// acquisition and triggering (control_acquisition.cpp, control_camera_parameter.cpp),
// images (control_images.cpp), callbacks (control_callbacks.cpp), text commands
// and raw data (control_text.cpp), the monochrome and colour roads
// (control_post_processing.cpp, control_colour_road.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "camera_control/application_callbacks.h"
#include "camera_control/call_frames.h"
#include "camera_control/capture_geometry.h"
#include "camera_control/colour_takes.h"
#include "camera_control/tap_scratch.h"
#include "datagram/link_state.h"
#include "image_pool/image_manager.h"
#include "legacy_sdk/colour/color_pipeline.h"
#include "legacy_sdk/colour/color_transform_settings.h"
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

    // The monochrome road, in place on a pooled image, with the geometry the
    // image was filled under and scratch of its own (control_post_processing.cpp).
    bool PostProcessImage(OruImage* image);
    bool PostProcessTapBalance(OruImage* image, const Capture_geometry& geometry, Tap_scratch& scratch);
    bool Unpack12BitImage(OruImage* image, Sample_scratch& scratch);
    bool ReorderTapPixels(OruImage* image, std::uint32_t taps, Tap_scratch& scratch);
    bool PostProcessSubImage(OruImage* image, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    bool PostProcessBinning(OruImage* image, std::int32_t vertical, std::int32_t horizontal);
    // The running mean restarts with an image of another capture geometry than the frames held.
    bool PostProcessAverageImage(OruImage* image, const Capture_geometry& geometry);
    // 0, or 1 when the averaging ring could not be made.
    std::uint32_t UpdateImageAvgBuffer();

    // The colour road: the first monochrome steps, demosaic, then the
    // pipelines to the output format (control_colour_road.cpp).
    OruColorImage* PostProcessColorImage(std::uint32_t mode, OruColorImage* image);
    // The scratchpad callback on a demosaiced image, then a fresh demosaic
    // when it ran the scratchpad pipeline; false when that demosaic failed.
    bool RunScratchPad(OruColorImage* image, std::uint32_t mode, const Capture_geometry& geometry);
    // False, the image left with no colour output, when the demosaic failed.
    bool DemosaicColorImage(OruColorImage* image, std::uint32_t mode, const Capture_geometry& geometry);
    bool EnsureColorBuffer(OruColorImage* image);
    bool ApplyInputLinearization(OruColorImage* image, const Channel_table* table);
    bool ApplyColorTransform(OruColorImage* image, const Color_transform_settings& transform);
    bool ApplyOutputNonLinearization(OruColorImage* image, const Channel_table* table, std::uint32_t output_format);
    bool ScratchPadPostProcessImageImpl(OruColorImage* image);

    kx::Logger_record m_ImplLogger;
    std::uint32_t m_ExposureUnit = 0;  // 0 microseconds, 1 milliseconds
    // The camera's taps and readout speed indices as written (-1: not known, read the register).
    std::atomic<std::int32_t> m_TapsIndexOverride{-1};
    std::atomic<std::int32_t> m_ReadoutSpeedIndexOverride{-1};
    std::mutex m_FollowLock;  // orders the updates of what follows a register (FollowRegister)
    ICameraInterface* m_Camera = nullptr;  // owned by its library
    std::int32_t m_ParameterAttrTranslateTable[ORU_MAX_PARAMS]{};
    std::int32_t m_AttrTranslateTable[7]{};
    std::int32_t m_HostParameterTable[ORU_MAX_PARAMS]{};
    std::atomic<std::uint32_t> m_CameraOpened{0};

    Application_callbacks m_Callbacks;

    // Attribute query selected through ORU_PARAM_CMD_ID_ATTR_ID.
    std::int32_t m_ORUParamIndex = 0;
    std::int32_t m_ORUAttrID = 0;
    std::int32_t m_ParamSyncTableIndex = -1;  // parameter 0 has no register
    std::int32_t m_SyncTableAttrIndex = 0;

    std::atomic<std::uint32_t> m_LastError{0};
    OruCameraState m_CameraState;
    std::uint32_t m_CfaPhase = 0;  // 0 to 4

    // One exchange at a time on the camera's link, and one count of the
    // replies it owes: the register table, the text protocol and, through it,
    // the tap-balance flash commands share it.
    Link_state m_Link;
    SyncTable m_SyncTable;
    TextProtocol m_TextProtocol;
    TapBalance m_TapBalance;
    // The tap balance's gain is the camera's analogue gain: false once a
    // write of that gain may have changed it unseen, until one is taken or read.
    std::atomic<bool> m_TapGainKnown{true};
    ImageManager m_ImageManager;
    platform::ProgressWindow* m_ProgressWindow = nullptr;  // only while ConnectCommon loads tables
    // The last connection could not tell or load the tap-balance tables for
    // want of replies that came whole: Open fails, and the next connection
    // loads afresh.
    std::atomic<bool> m_TablesLost{false};
    // The tap-balance flash commands of one call at a time (a connection's
    // table load or an application's table call): a row goes through the one
    // page in camera memory, so a page load and the rows read or set through
    // it are one step. Held across text exchanges that only these calls need.
    std::mutex m_FlashLock;

    // Averaging of the monochrome road; m_AverageLock guards the ring and the
    // geometry of its frames, and orders changes of the count against images
    // being averaged.
    std::mutex m_AverageLock;
    std::atomic<std::uint32_t> m_ImageAvgFrameCountMax{0};
    post_processing::Frame_average m_FrameAverage;
    std::optional<Capture_geometry> m_AveragedGeometry;  // of the frames held
    Tap_scratch_pool m_TapScratches;
    Capture_geometries m_CaptureGeometries;
    // Set by a start, cleared by a stop and by a disconnection.
    std::atomic<bool> m_Acquiring{false};

    bool m_UseAvx2 = false;
    ColorPipeline m_CameraPipeline;
    ColorPipeline m_ScratchPadPipeline;
    Colour_takes m_ColourTakes;

    std::int64_t m_ModelClockValues[6]{};
};

// Thread contract: the application's calls may come from any thread. Every
// exchange on the camera's link holds the link lock; images taken at once on
// several threads are post-processed each with scratch of its own, the
// geometry it was filled under and the requests made for it alone; the averaging ring has a lock of its own; the
// register table, the image pool, the tap balance and the pipelines lock
// themselves. The common face and the image and event handlers run on the
// camera-interface library's threads. Every call holds the control (a Frame)
// until it returns: a destroy made outside every callback waits for the calls
// of other threads; one made inside a callback (the application closing the
// SDK from it) waits for none, and the control goes when the last call in
// progress has returned.
class OruCameraControl : public OruCameraInternal, public IOruCameraCommon, private OruCameraControlImpl {
public:
    // Null for a null camera interface or when the control cannot be made.
    static OruCameraControl* Create(ICameraInterface* camera, const char* name);
    // Closes the control and deletes it, then lets keeper go (the
    // camera-interface object's, shared by the controls around that object).
    // True when done now; false when left to the calls in progress, the last
    // of which does it as it returns.
    static bool Destroy(OruCameraControl* control, std::shared_ptr<void> keeper = {});
    // Returns once every destroy begun has ended (those left to calls too).
    static void AwaitDestroys();
    // A close that ends in Destroy begins: calls in progress see the control
    // destroyed from here, so a take gives its image back rather than hand
    // out one that the close frees with the pool, and no callback begins.
    void BeginDestroy();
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

    // The image and event handlers the camera interface holds run these.
    void ImageCallback(void* data);
    void EventCallback(const OruCameraEvent* event);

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

    // One call in progress on the control (see Call_frames); the last to end
    // on a control whose destroy was left to the calls releases it.
    class Frame {
    public:
        explicit Frame(OruCameraControl& control) : m_Control(control) { control.m_Frames.enter(); }
        ~Frame()
        {
            if (m_Control.m_Frames.leave()) m_Control.Release();
        }
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;

    private:
        OruCameraControl& m_Control;
    };
    friend void oru_image_handler(void* data, void* context);
    friend void oru_event_handler(OruCameraEvent* event, void* context);
    // A destroy of the control has begun.
    bool Destroyed() const { return m_Frames.retired(); }
    // The end of a destroy: closes, takes the handlers back and deletes.
    void Release();

    // Sends a text command and, when the protocol has a camera, takes its
    // reply (into reply when given).
    bool SendText(const char* text, char* reply = nullptr, std::size_t reply_size = 0);
    // The application's text command and its whole reply, cut to the
    // buffer, under the link lock (control_text.cpp).
    static constexpr std::size_t text_reply_buffer = 256;
    bool ExchangeText(const char* text, char (&reply)[text_reply_buffer]);
    void LogAttributeTable();
    // Steps of ConnectCommon (control_connect.cpp).
    void ReadColourFacts(char (&buffer)[64]);
    void FixUpEarlyCamera();
    void ReadSerialNumber();
    void SelectModelClockValues();
    std::uint32_t ReadFpgaVersion();
    // False when a table is missing and a flash exchange was given up.
    bool LoadTapBalanceTables();
    static void ReportDownloadProgress(void* context, int done, int total);
    // Parameters by kind (control_parameters.cpp, control_host_parameters.cpp,
    // control_parameter_attributes.cpp). size is the bytes out holds.
    bool GetHiddenParameter(std::uint32_t id, std::uint64_t size, void* out);
    bool GetHostParameter(std::uint32_t id, std::uint64_t size, void* out);
    bool GetCameraSideParameter(std::uint32_t id, std::uint64_t size, void* out);
    bool SetHostParameter(std::uint32_t id, const void* in);
    bool SetCameraSideParameter(std::uint32_t id, std::uint32_t value);
    // A parameter's register written; a write the camera refuses sets the last error.
    SyncTable::Write_result WriteParameterRegister(int index, std::uint32_t value);
    // What the control keeps that follows a parameter's register (the tap
    // balance's gain, the taps and readout speed overrides, the interface's
    // frame count) takes the value the register table holds for it, or
    // becomes not known with it.
    void FollowRegister(std::uint32_t id);
    // A text register into out, bounded by size and terminated; fallback (when
    // not null) stands in for a failed read.
    bool ReadRegisterText(int index, std::uint64_t size, void* out, const char* fallback);
    bool ReadRoiBin(std::uint64_t size, void* out);
    bool WriteRoiBin(const void* in);
    bool UpdateParameters();
    bool SelectParameterAttribute(const void* in);
    bool GetParameterAttribute(std::uint64_t size, void* out);
    // Steps of the starts (control_acquisition.cpp).
    std::uint32_t PrepareStart(bool pause_before_calc_reads);
    std::uint32_t CalculationWait(bool pause_before_reads);
    bool AwaitCalculation(bool pause_before_reads);
    std::uint32_t UpdatePool();
    bool StopBeforeStart();
    bool WriteWithRetries(int index, std::uint32_t value, const char* retry_line);
    bool EnableHWTrigger(bool enable);
    void SetUpTriggeredLinkOrUsb(std::uint32_t type);
    void SetUpTriggeredEthernet();
    std::uint32_t ReadTriggerPolarity();
    const char* CameraCommand(const char* text);
    void SendStartCommands();
    bool RegisterEventHandler();
    void EndAcquisitionOnDisconnect();
    void ReportConnection(const Application_callback_set& set, const char* event_name, const char* code_name,
                          std::int32_t code);
    // Takes the handlers back from the camera interface, waiting for calls in progress.
    void DetachHandlers();
    OruImage* GetPendingImageImpl(bool newest);
    OruImage* TakeMonochromeImage(bool newest);
    OruColorImage* TakeColorImage(bool newest, std::uint32_t mode, const char* operation);

    kx::Logger_record m_Logger;
    Call_frames m_Frames;
    std::shared_ptr<void> m_Keeper;  // set by Destroy
    std::atomic<bool> m_ImageHandlerSet{false};
    std::atomic<bool> m_EventHandlerSet{false};
};

// Handed to the camera interface with the control as context.
void oru_image_handler(void* data, void* context);
void oru_event_handler(OruCameraEvent* event, void* context);
// Whether this thread runs one of those handlers: it returns into the
// camera-interface library's code once the handler ends.
bool inside_interface_handler();

// The camera manager's way in: makes the control and hands its common face to
// the camera interface (null when making it failed).
OruCameraControl* oru_camera_control_create(ICameraInterface* camera, const char* name);
// As OruCameraControl::Destroy.
bool oru_camera_control_destroy(OruCameraControl* control, std::shared_ptr<void> keeper);

}  // namespace oru
