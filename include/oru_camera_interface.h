// The boundary between the legacy library oru_sdk and the camera-interface
// libraries (oru_framegrabber, oru_ethernet, oru_usb): the camera-interface
// object a library makes for one camera, the camera state record both sides
// read, the event record, the control's common face the library calls back,
// and the types of the entry points every camera-interface library exports.
//
// Both sides are built separately, so the virtual tables below are a binary
// interface: the order of operations, including the reserved positions, never
// changes. The libraries and the control are C++ objects; no exception crosses
// this boundary.
#pragma once

#include <cstddef>
#include <cstdint>

class OruCamera;
class OruImage;
class IOruCameraCommon;

// Answer of ICameraInterface::GetInterfaceType.
enum OruCameraInterfaceType : std::uint32_t {
    CAMERA_TYPE_ORU_FRAMEGRABBER = 3,  // Camera Link frame grabber
    CAMERA_TYPE_ORU_ETHERNET = 4,      // GigE
    CAMERA_TYPE_USB = 5
};

// The control's record of one camera. The control owns it; the library reads
// it through IOruCameraCommon::GetCameraState and receives its address in
// PrepareAcquisition, SetImageBuffers and SetImageGeometry. Little-endian,
// 496 bytes, every offset fixed (checked below). Texts are NUL-terminated.
struct OruCameraState {
    char camera_name[64]{};              // 0: the name the camera answers to "name"
    char model[64]{};                    // 64: HW_MODEL
    char serial_number[64]{};            // 128: SERIAL_NUMBER without braces
    std::uint32_t tap_table_mode = 0;    // 192: 2 when connecting skipped the tap-balance tables
    std::uint32_t sensor_width = 0;      // 196: H_SIZE
    std::uint32_t sensor_height = 0;     // 200: V_SIZE
    std::uint8_t hw_trigger_active = 0;  // 204
    std::uint8_t reserved_205[3]{};
    std::uint32_t readout_clock_index = 0;  // 208: CLOCK_SPEED_IDX
    std::uint32_t readout_rate_mhz = 0;     // 212: 40 for index 1, else 20
    std::uint32_t readout_lines = 0;        // 216: V_RO_LINES
    std::uint32_t taps = 1;                 // 220: 1, 2 or 4
    std::uint32_t image_width = 0;          // 224
    std::uint32_t image_height = 0;         // 228
    std::uint32_t bits_per_pixel = 0;       // 232
    std::uint32_t bytes_per_pixel = 0;      // 236
    std::uint32_t x_bin = 1;                // 240
    std::uint32_t y_bin = 1;                // 244
    std::uint32_t x_origin = 0;             // 248
    std::uint32_t y_origin = 0;             // 252
    std::uint32_t x_pixels = 0;             // 256
    std::uint32_t y_pixels = 0;             // 260
    std::uint8_t reserved_264[24]{};
    std::uint32_t readout_window_head = 0;  // 288: 1 once the geometry was read
    std::uint32_t horizontal_factor = 0;    // 292: H_BIN's target value, at least 1
    std::uint32_t readout_x0 = 0;           // 296: readout window in sensor pixels
    std::uint32_t readout_y0 = 0;           // 300
    std::uint32_t readout_x1 = 0;           // 304
    std::uint32_t readout_y1 = 0;           // 308
    std::uint32_t exposure_ms = 0;          // 312
    std::uint32_t exposure_us = 0;          // 316
    char firmware_revision[64]{};           // 320: register 46
    std::uint32_t tap_balance_enabled = 1;  // 384
    std::uint32_t fpga_version = 0;         // 388
    std::uint32_t image_buffer_count = 8;   // 392: images in the control's pool
    std::uint32_t pool_width = 0;           // 396: geometry of the pool's images
    std::uint32_t pool_height = 0;          // 400
    std::uint32_t pool_bits_per_pixel = 0;  // 404
    std::uint32_t pool_bytes_per_pixel = 0; // 408
    std::uint32_t pool_pixels_per_image = 0;  // 412
    std::uint32_t pool_bytes_per_image = 0;   // 416
    std::uint8_t reserved_420[12]{};
    char color_filter_type[64]{};  // 432: CFA_TYPE text, or "mono"
};

static_assert(sizeof(OruCameraState) == 496);
static_assert(offsetof(OruCameraState, tap_table_mode) == 192);
static_assert(offsetof(OruCameraState, hw_trigger_active) == 204);
static_assert(offsetof(OruCameraState, readout_clock_index) == 208);
static_assert(offsetof(OruCameraState, taps) == 220);
static_assert(offsetof(OruCameraState, x_bin) == 240);
static_assert(offsetof(OruCameraState, y_pixels) == 260);
static_assert(offsetof(OruCameraState, readout_window_head) == 288);
static_assert(offsetof(OruCameraState, readout_x0) == 296);
static_assert(offsetof(OruCameraState, exposure_ms) == 312);
static_assert(offsetof(OruCameraState, firmware_revision) == 320);
static_assert(offsetof(OruCameraState, tap_balance_enabled) == 384);
static_assert(offsetof(OruCameraState, image_buffer_count) == 392);
static_assert(offsetof(OruCameraState, pool_width) == 396);
static_assert(offsetof(OruCameraState, pool_bytes_per_image) == 416);
static_assert(offsetof(OruCameraState, color_filter_type) == 432);

// Event ids of OruCameraEvent (0 to 5 are passed on to the application as they are).
enum OruCameraEventId : std::int32_t {
    CAMERA_EVENT_IMAGE_PENDING = 6,  // an image was set pending in the pool
    CAMERA_EVENT_DISCONNECT = 8,
    CAMERA_EVENT_RECONNECT = 9,
    CAMERA_EVENT_MAX = 10            // ids above are ignored; 10 itself is an error
};

// The record the library hands to the event handler (24 bytes).
struct OruCameraEvent {
    std::int32_t event_id = 0;  // 0
    std::uint32_t value = 0;    // 4
    std::int16_t values[8]{};   // 8 to 22
};

static_assert(sizeof(OruCameraEvent) == 24);
static_assert(offsetof(OruCameraEvent, values) == 8);

// Handlers the control registers; context is the control that registered them.
// They run on the library's threads.
using OruImageHandler = void (*)(void* data, void* context);
using OruEventHandler = void (*)(OruCameraEvent* event, void* context);

// The camera-interface object: one per camera, made and freed by the library
// (create_camera_interface, destroy_camera_interface); the control never
// deletes it. Every code is 0 for success and becomes the control's last error.
// Thread contract: the control calls it from application threads; the library
// serialises what it must.
class ICameraInterface {
public:
    ICameraInterface(const ICameraInterface&) = delete;
    ICameraInterface& operator=(const ICameraInterface&) = delete;

    // The control's common face, or null when making the control failed.
    virtual void SetCameraCommon(IOruCameraCommon* common) = 0;          // slot 0
    virtual void Reserved1() {}                                           // slot 1
    virtual void Reserved2() {}                                           // slot 2
    // Connecting runs the common face's ConnectCommon.
    virtual std::uint32_t Connect() = 0;                                  // slot 3
    virtual std::uint32_t Disconnect() = 0;                               // slot 4
    virtual void Reserved5() {}                                           // slot 5
    // Bytes accepted.
    virtual std::uint32_t SendData(std::uint32_t length, const void* data) = 0;  // slot 6
    // Bytes received within the time-out, 0 when nothing came; never more than length.
    virtual std::uint32_t RecvData(std::uint32_t length, void* data, std::uint32_t timeout_ms) = 0;  // slot 7
    virtual void Reserved8() {}                                           // slot 8
    // Start runs the common face's StartCommon or StartTriggerCommon.
    virtual std::uint32_t Start() = 0;                                    // slot 9
    virtual std::uint32_t Stop() = 0;                                     // slot 10
    virtual std::uint32_t GetInterfaceType() = 0;                         // slot 11: OruCameraInterfaceType
    virtual std::uint32_t PrepareAcquisition(OruCameraState* state) = 0;  // slot 12
    virtual std::uint32_t SetImageBuffers(std::uint32_t pool_allocated, OruCameraState* state) = 0;  // slot 13
    virtual std::uint32_t SetImageGeometry(OruCameraState* state, std::uint32_t height, std::uint32_t width) = 0;  // slot 14
    virtual void SetFrameCount(std::uint32_t frames) = 0;                 // slot 15
    virtual void Reserved16() {}                                          // slot 16
    virtual bool SetImageCallback(OruImageHandler handler, void* context) = 0;  // slot 17
    virtual bool SetEventCallback(OruEventHandler handler, void* context) = 0;  // slot 18
    virtual bool EnableEvents(std::uint32_t mask) = 0;                    // slot 19: the control passes 11
    virtual void Reserved20() {}                                          // slot 20
    virtual void Reserved21() {}                                          // slot 21
    // Passed through from the application unchanged.
    virtual std::uint32_t AuxiliaryOperationA(std::uint32_t operation, std::uint32_t value, void* data) = 0;  // slot 22
    virtual std::uint32_t GetDroppedFrames() = 0;                         // slot 23
    virtual float GetAuxiliaryValueA() = 0;                               // slot 24
    virtual float GetAuxiliaryValueB() = 0;                               // slot 25
    virtual float GetAuxiliaryValueC() = 0;                               // slot 26
    virtual float GetAuxiliaryValueD() = 0;                               // slot 27
    virtual void Reserved28() {}                                          // slot 28
    virtual std::uint32_t StartTriggerAcquisition() = 0;                  // slot 29
    virtual bool StopTriggerAcquisition() = 0;                            // slot 30
    virtual bool AuxiliaryOperationB(std::uint32_t operation, std::uint32_t value, void* data) = 0;  // slot 31
    virtual bool GetUsbLedEnable(std::uint32_t* enabled) = 0;             // slot 32
    virtual bool SetUsbLedEnable(bool enabled) = 0;                       // slot 33
    // The control the camera manager wrapped around this object (an
    // OruCameraControl, passed as its OruCamera face); null when none is held.
    virtual void SetCameraControl(OruCamera* control) = 0;                // slot 34
    virtual OruCamera* GetCameraControl() = 0;                            // slot 35

protected:
    ICameraInterface() = default;
    ~ICameraInterface() = default;  // only the library that made it frees it
};

// The control's face that a camera-interface library calls back. Calls come
// on the library's threads; the control locks what it shares (its pool and
// register table).
class IOruCameraCommon {
public:
    IOruCameraCommon(const IOruCameraCommon&) = delete;
    IOruCameraCommon& operator=(const IOruCameraCommon&) = delete;

    // Reads model, colour and firmware facts and loads tap-balance tables; 0.
    virtual std::uint32_t ConnectCommon() = 0;                            // slot 0
    // Writes CAMERA_STATE = 0 (one retry); 0 when written, 1 when both writes fail.
    virtual std::uint32_t StopCameraCommon() = 0;                         // slot 1
    // Free-running and triggered start: geometry, pool and trigger set-up; a code.
    virtual std::uint32_t StartCommon() = 0;                              // slot 2
    virtual std::uint32_t StartTriggerCommon() = 0;                       // slot 3
    // 0 when sent and, when wanted, a reply received (and dropped); else 1.
    virtual std::uint32_t SendTextCommandCommon(const char* text, bool want_reply) = 0;  // slot 4
    // Fills the camera state record from the register table; 0.
    virtual std::uint32_t GetCameraParameter() = 0;                       // slot 5
    virtual OruCameraState* GetCameraState() = 0;                         // slot 6
    // Passes VGA_GAIN to the tap balance.
    virtual bool ApplyGainToTapBalance() = 0;                             // slot 7
    // The image pool: free -> in use (to fill) -> pending -> in use -> free.
    virtual OruImage* GetFreePoolImage() = 0;                             // slot 8
    virtual OruImage* GetPendingPoolImage() = 0;                          // slot 9
    virtual bool SetPendingPoolImage(OruImage* image) = 0;                // slot 10
    virtual bool ReleasePoolImage(OruImage* image) = 0;                   // slot 11
    // Copies bins, origin, size and exposure (ms) into the image; the exposure.
    virtual std::uint32_t GetImageFormat(OruImage* image) = 0;            // slot 12
    // Every pending and in-use image back to the free list.
    virtual void FreeAllImages() = 0;                                     // slot 13

protected:
    IOruCameraCommon() = default;
    ~IOruCameraCommon() = default;  // the control owns its lifetime
};

// Ids of the connection callback a library calls on its own threads.
enum OruConnectionEventId : int {
    ICAMERA_INTERFACE_EVENT_ID_CONNECT = 1,
    ICAMERA_INTERFACE_EVENT_ID_DISCONNECT = 2
};

// Connection callback: context is the library's position in the manager's list (0-2).
using OruConnectionCallback = void (*)(int event_id, int camera_index, int context);

// Types of the C entry points a camera-interface library exports, by export
// name. Only the first three are required. Texts stay owned by the library.
using get_num_cameras_fn = int (*)();                                    // "get_num_cameras": -1 is apart
using create_camera_interface_fn = ICameraInterface* (*)(int camera_index, char* name);  // "create_camera_interface"
using destroy_camera_interface_fn = void (*)(ICameraInterface* camera);  // "destroy_camera_interface"
using get_camera_interface_type_str_fn = const char* (*)();              // "get_camera_interface_type_str"
using get_camera_address_str_fn = const char* (*)(int camera_index, int kind);  // "get_camera_address_str": kind 0-2
using get_camera_name_fn = const char* (*)(int camera_index);            // "get_camera_name"
using get_camera_serial_num_str_fn = const char* (*)(int camera_index);  // "get_camera_serial_num_str"
using get_camera_port_type_fn = const char* (*)(int camera_index);       // "get_camera_port_type", e.g. "USB 2.0"
using lib_unload_fn = void (*)();                                        // "lib_unload": before the library is unloaded
using set_camera_connection_event_callback_fn = void (*)(OruConnectionCallback callback, int context);
using get_version_str_fn = const char* (*)();                            // "get_version_str"
