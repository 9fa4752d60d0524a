// The legacy library oru_sdk as an application sees it: images, their colour
// form, and the ids and codes of its interfaces. C++17 or later; link oru_sdk.
//
// A session: oru_create_sdk(), Open(), GetNumberOfCameras() (it finds the
// cameras), GetCamera(i), then on the camera Open(), parameters, Start() or
// StartTriggerAcquisition(), images by GetPendingImage() and FreeImage(),
// Stop(), Close(); finally oru_destroy_sdk(), which closes everything.
//
// Results. Camera operations answer true (1 for StartTriggerAcquisition) for
// success. After a failure GetLastError() gives the code (OruError, or a code
// of the camera-interface library passed on) and GetLastErrorName() its name;
// the code stays until the next operation that sets it or ClearLastError().
// The operations that reach the camera-interface library set it (Open, Close,
// Start, Stop, StartTriggerAcquisition), and a few others where said; a
// parameter call that fails answers false and leaves it as it was, except a
// write the camera refuses (see SetParameter). The SDK object's operations
// have no last error: they answer 0, null or false.
//
// Replies. A call that asks the camera something waits up to 5 s for each
// reply, however many late replies to earlier requests it drops meanwhile (a
// register read asks up to four times, 100 ms apart). A reply that comes
// later, by any time, is never taken for another request's: after a reply was
// lost or late, the camera's next exchange of that kind (register or text)
// first sends a request of the other kind that changes nothing (a register
// read, or the "info" text command) and drops what the camera still sends
// before its reply. A lost reply thus costs its call one wait; calls made
// while a late reply is still on its way fail after their waits, and answer
// again once it came. A call whose link cannot be settled within three such
// requests fails.
//
// What the SDK keeps of the camera. A write the camera answers with a change
// of its own (such as a value held to its limits) is read back at once: the
// SDK keeps, and images follow, the value the camera holds, never the one
// asked for. A write that got no answer (lost, late, cut short, unreadable),
// or whose answer does not say it took (INCOMPLETE DATA, or an exception code
// the SDK does not know), answers false: the camera may have acted on it, so
// what the SDK keeps of that value is not known until a read or a write of it
// is answered, and no call answers a guess meanwhile (see SetParameter,
// ResetCamera and Start below).
//
// Images belong to the camera's image pool. The application receives them from
// the camera and gives them back; it never deletes one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kx_export.h"

class ICameraInterface;

// The classes below are shared with applications: their type information is
// the library's, visible to programs that check dynamic types.
#if defined(_WIN32)
#define ORU_SDK_CLASS
#else
#define ORU_SDK_CLASS __attribute__((visibility("default")))
#endif

// Codes of the last error (0 to 17); camera-interface codes and 19 (colour
// steps skipped: a colour image taken while binning) are passed on as they
// are. GetLastErrorName names 0 to 17 as below, 19
// "ORU_ERROR_COLOR_PIPELINE_DEACTIVATED" and any other code
// "ORU_ERROR_CAMERA_INTERFACE".
enum OruError : std::uint32_t {
    ORU_NO_ERROR = 0,
    ORU_ERROR_UNSUPPORTED = 1,
    ORU_ERROR_PARAMETER_UNSUPPORTED = 2,
    ORU_ERROR_INVALID_ROI = 3,
    ORU_ERROR_INVALID_BINNING = 4,
    ORU_ERROR_INVALID_PARAMETER = 5,
    ORU_ERROR_INVALID_PARAMETER_SIZE = 6,
    ORU_ERROR_PARAMETER_UNDERFLOW = 7,
    ORU_ERROR_PARAMETER_OVERFLOW = 8,
    ORU_ERROR_CAMERA_COMM_FAILURE = 9,
    ORU_ERROR_CAMERA_INVALID_DATA = 10,
    ORU_ERROR_NULL_POINTER_SUPPLIED = 11,
    ORU_ERROR_CAMERA_INVALID_DATA_SIZE_OR_TYPE = 12,
    ORU_ERROR_INVALID_NUMBER_OF_IMAGE_BUFFERS = 13,
    ORU_ERROR_IMAGE_BUFFER_ALLOCATION_FAILURE = 14,
    ORU_ERROR_TOO_MANY_IMAGE_BUFFERS = 15,
    ORU_ERROR_INVALID_BINNING_SELECTION = 16,
    ORU_ERROR_UNKNOWN = 17
};

// One image of a camera's pool: a 16-bit sample buffer, row-major with a row
// stride of width samples (12-bit packed camera data until post-processing
// unpacks it). Buffers are page-aligned.
//
// Ownership: an image handed out by GetPendingImage and its kin is the
// application's, buffers included, from the moment that take returns it
// until the application gives it back with FreeImage (FreeColorImage) on the
// camera that handed it out; stopping, restarting with a new geometry or
// closing the camera neither frees nor reuses it. Before its take has
// returned (in the take's scratchpad callback) it is the take's: FreeImage of
// it answers false and changes nothing. Give every image back before the SDK
// is closed: closing the SDK destroys the cameras and their pools, and images
// still out with them.
class ORU_SDK_CLASS OruImage {
public:
    OruImage(const OruImage&) = delete;
    OruImage& operator=(const OruImage&) = delete;

    std::uint32_t width = 0;            // 8: pixels per line
    std::uint32_t height = 0;           // 12: lines
    std::uint32_t bits_per_pixel = 0;   // 16: significant bits of a sample
    std::uint32_t bytes_per_pixel = 0;  // 20
    std::uint32_t pixel_count = 0;      // 24: width x height as allocated
    std::uint32_t byte_count = 0;       // 28: pixel_count x bytes_per_pixel
    std::uint32_t image_number = 0;     // 32: the frame number the camera gave it
    std::uint32_t reserved_36 = 0;
    std::uint16_t* pixel_buffer = nullptr;  // 40
    std::uint16_t* color_buffer = nullptr;  // 48: interleaved colour output, null until used
    std::uint32_t buffer_size = 0;          // 56: bytes of pixel_buffer
    std::uint32_t color_byte_count = 0;     // 60: bytes of colour output in color_buffer
    // The format the image was taken with.
    std::uint32_t x_bin = 0;            // 64
    std::uint32_t y_bin = 0;            // 68
    std::uint32_t x_origin = 0;         // 72
    std::uint32_t y_origin = 0;         // 76
    std::uint32_t x_pixels = 0;         // 80
    std::uint32_t y_pixels = 0;         // 84
    std::uint32_t exposure_ms = 0;      // 88: milliseconds, whatever the exposure unit
    std::uint32_t color_buffer_capacity = 0;  // 92: bytes allocated for color_buffer
    // Millisecond clock stamps: set pending, handed out, and the wait between them.
    std::uint32_t pending_time_ms = 0;  // 96
    std::uint32_t taken_time_ms = 0;    // 100
    std::uint32_t pending_ms = 0;       // 104
    std::uint8_t reserved_108[52]{};

protected:
    OruImage() = default;
    virtual ~OruImage() = default;  // the pool deletes its images
};

// An image with the three 16-bit colour planes of the demosaic's vector road.
// GetPendingColorImage's output is in color_buffer (color_byte_count bytes);
// the planes are the library's working buffers and may be null.
class ORU_SDK_CLASS OruColorImage : public OruImage {
public:
    struct Planes {
        std::uint16_t* plane0 = nullptr;
        std::uint16_t* plane1 = nullptr;
        std::uint16_t* plane2 = nullptr;
        std::uint64_t sample_count = 0;  // samples in each plane
    };

    Planes planes;  // 160

protected:
    OruColorImage() = default;
    ~OruColorImage() override = default;
};

static_assert(sizeof(OruImage) == 160);
static_assert(sizeof(OruColorImage) == 192);

// ---------------------------------------------------------------------------
// Cameras. The virtual tables below are a binary interface shared with
// applications built separately: the order of operations never changes.

// Parameter ids (ORU_PARAM_*) and attribute ids (ORU_ATTR_*) of
// GetParameter/SetParameter. Values are u32 unless said otherwise; the units
// are the camera's own:
//   EXPOSURE_TIME: microseconds while EXPOSURE_UNIT is 0 (after open), milliseconds while it is 1;
//   EXPOSURE_TIME_US: always microseconds; EXPOSURE_UNIT: 0 microseconds, 1 milliseconds;
//   ACTUAL_EXPOSURE_TIME, FRAME_TIME, READOUT_TIME: microseconds; FRAME_RATE: millihertz;
//   READOUT_SPEED: the pixel clock in Hz (20000000 or 40000000), chosen by READOUT_SPEED_INDEX 0 or 1;
//   GAIN and VGA_GAIN (the same register): the camera's gain steps, 0 no gain; CDS_GAIN_VALUE:
//   the factor that CDS_GAIN_INDEX selects; OPTICAL_BLACK_LEVEL: digital counts;
//   TEMPERATURE: degrees Celsius (signed);
//   XORIGIN .. YPIXELS: sensor pixels; XBIN, YBIN: bin factors;
//   TAPS_VALUE: sensor outputs (1, 2, 4) that TAPS_INDEX 0, 1, 2 selects.
// ROI_BIN is an OruRoiBin; COLOR_FILTER_TYPE, COLOR_IR_FILTER_TYPE and
// CCM_OUTPUT_COLOR_SPACE are texts (give GetParameter 64 bytes);
// COLOR_CAMERA_CORRECTION_MATRIX and DEFAULT_WHITE_BALANCE_MATRIX nine doubles,
// row-major. A parameter the camera lacks answers false on reading.
enum OruParameterId : std::uint32_t {
    ORU_PARAM_CMD_ID_ATTR_ID = 0, ORU_PARAM_ATTR = 1, ORU_PARAM_PROTOCOL = 2, ORU_PARAM_FW_VER = 3,
    ORU_PARAM_HW_VER = 4, ORU_PARAM_HW_MODEL = 5, ORU_PARAM_HW_SER_NUM = 6, ORU_PARAM_CAMSTATE = 7,
    ORU_PARAM_CAM_EXPOSURE_STATE = 8, ORU_PARAM_CAM_TRIGGER_STATE = 9, ORU_PARAM_EXPOSURE_UNIT = 10,
    ORU_PARAM_EXPOSURE_TIME = 11, ORU_PARAM_ACTUAL_EXPOSURE_TIME = 12, ORU_PARAM_HSIZE = 13, ORU_PARAM_VSIZE = 14,
    ORU_PARAM_ROI_BIN = 15, ORU_PARAM_FRAME_COUNT = 16, ORU_PARAM_CURRENT_FRAME = 17, ORU_PARAM_OP_MODE = 18,
    ORU_PARAM_CDS_GAIN_INDEX = 19, ORU_PARAM_VGA_GAIN = 20, ORU_PARAM_GAIN = 21, ORU_PARAM_OPTICAL_BLACK_LEVEL = 22,
    ORU_PARAM_PIXEL_OFFSET = 23, ORU_PARAM_READOUT_SPEED_INDEX = 24, ORU_PARAM_READOUT_SPEED = 25,
    ORU_PARAM_FRAME_TIME = 26, ORU_PARAM_FRAME_RATE = 27, ORU_PARAM_COOLING_MODE = 28,
    ORU_PARAM_COOLING_SETPOINT = 29, ORU_PARAM_TEMPERATURE = 30, ORU_PARAM_QX_OPTION_MODE = 31,
    ORU_PARAM_TURBO_MODE = 32, ORU_PARAM_XORIGIN = 33, ORU_PARAM_YORIGIN = 34, ORU_PARAM_XPIXELS = 35,
    ORU_PARAM_YPIXELS = 36, ORU_PARAM_XBIN = 37, ORU_PARAM_YBIN = 38, ORU_PARAM_IMAGE_ACQUISTION_MODE = 39,
    ORU_PARAM_NAMED_VALUE = 40, ORU_PARAM_TAPS_INDEX = 41, ORU_PARAM_TAPS_VALUE = 42, ORU_PARAM_RESERVED_1 = 43,
    ORU_PARAM_RESERVED_2 = 44, ORU_PARAM_RESERVED_3 = 45, ORU_PARAM_RESERVED_4 = 46,
    ORU_PARAM_GLOBAL_CAMERA_NAME = 47, ORU_PARAM_CDS_GAIN_VALUE = 48, ORU_PARAM_PIXEL_SIZE = 49,
    ORU_PARAM_BITS_PER_PIXEL = 50, ORU_PARAM_BYTES_PER_PIXEL = 51, ORU_PARAM_READOUT_TIME = 52,
    ORU_PARAM_HW_TRIGGER_ACTIVE = 53, ORU_PARAM_HW_TRIG_SOURCE = 54, ORU_PARAM_HW_TRIG_POLARITY = 55,
    ORU_PARAM_TAP_BALANCE_ENABLE = 56, ORU_PARAM_DROPPED_FRAMES = 57, ORU_PARAM_EXPOSURE_TIME_US = 58,
    ORU_PARAM_RESERVED_5 = 59, ORU_PARAM_RESERVED_6 = 60, ORU_PARAM_RESERVED_7 = 61,
    ORU_PARAM_UPDATE_PARAMETERS = 62, ORU_PARAM_FEATURE_LIST = 63, ORU_PARAM_FEATURE_VALID = 64,
    ORU_PARAM_NUM_IMAGE_BUFFERS = 65, ORU_PARAM_COLOR_FILTER_TYPE = 66, ORU_PARAM_COLOR_FILTER_PHASE = 67,
    ORU_PARAM_COLOR_IR_FILTER_TYPE = 68, ORU_PARAM_COLOR_CAMERA_CORRECTION_MATRIX = 69,
    ORU_PARAM_CCM_OUTPUT_COLOR_SPACE = 70, ORU_PARAM_DEFAULT_WHITE_BALANCE_MATRIX = 71,
    ORU_PARAM_USB_ENABLE_LED = 72,
    ORU_MAX_PARAMS = 73
};

enum OruAttributeId : std::uint32_t {
    ORU_ATTR_NAME = 0, ORU_ATTR_DATA_TYPE = 1, ORU_ATTR_ARRAY_COUNT = 2, ORU_ATTR_FLAGS = 3,
    ORU_ATTR_MIN_VALUE = 4, ORU_ATTR_MAX_VALUE = 5, ORU_ATTR_DEFAULT_VALUE = 6
};

// The selection written to ORU_PARAM_CMD_ID_ATTR_ID before ORU_PARAM_ATTR is
// read: the attribute (ORU_ATTR_*) of one parameter (ORU_PARAM_*). Reading
// ORU_PARAM_ATTR then gives a u32 (NAME: 32 bytes of text; the matrices'
// MIN, MAX and DEFAULT: a double).
struct OruParameterAttributeId {
    std::int32_t ParamID = 0;
    std::int32_t AttrID = 0;
};

// ORU_PARAM_ROI_BIN.
struct OruRoiBin {
    std::uint32_t XOrigin = 0;
    std::uint32_t YOrigin = 0;
    std::uint32_t XPixels = 0;
    std::uint32_t YPixels = 0;
    std::uint32_t XBin = 1;
    std::uint32_t YBin = 1;
};

// Codes of the camera control callback beyond the camera's own events 0 to 5:
// the camera left its interface (its acquisition is stopped) or came back.
enum OruCameraControlCode : std::int32_t { ORU_CAMERA_CONTROL_DISCONNECT = 6, ORU_CAMERA_CONTROL_RECONNECT = 7 };

// The Ex camera control callback's record: the event's value and its eight values widened.
struct OruCameraControlEventEx {
    std::uint32_t value = 0;
    std::int32_t values[8]{};
};

// Tap-balance table selections: the table of the 20 MHz and of the 40 MHz pixel clock.
enum OruTapBalanceSelect : std::uint32_t { TAP_BALANCE_SELECT_20MHZ = 0, TAP_BALANCE_SELECT_40MHZ = 1 };

// Application callbacks; all run on the camera-interface library's threads,
// except the scratchpad callback, which runs on the thread taking a colour
// image, and the text command callback, on the thread of SetTextCommand.
// Thread contract: a camera's calls may come from any thread, these callbacks
// included. A callback may stop, restart or close its camera, change
// callbacks, or close or destroy the SDK.
// Every call on a camera holds the camera until it returns, as a callback
// does: takes, parameter reads and writes, text commands (with the exchanges
// that first settle the link, see Replies) and all the others. A close or
// destroy of the SDK made outside every callback waits for the calls and
// callbacks in progress on its cameras on other threads, then releases the
// cameras.
// A call made inside a callback (of any camera of the SDK, or the connect
// callback) waits for no call or callback on another thread, as that thread
// may be waiting for it: a close or destroy of the SDK made there returns
// without waiting, and a camera with calls or callbacks in progress on other
// threads is released once the last of them has returned (the camera-interface
// libraries then stay loaded). Once a close or destroy has begun, no callback
// of its cameras begins. A later Open or Close of an SDK object
// (oru_create_sdk makes one anew after a destroy), or oru_destroy_sdk of it,
// made outside every callback first waits until those cameras have been
// released and no such callback runs any more: free what those callbacks use
// after that.
// Stopping, restarting or closing a camera (and closing the SDK) waits for
// that camera's image thread to leave the callback it runs: two callbacks of
// which each stops, restarts or closes the camera of the other's thread (two
// cameras' callbacks stopping each other's camera) wait for each other.
// When the SDK is closed or destroyed during a take (from the take's
// scratchpad callback, or from another thread), the camera is released once
// the take has returned and the take answers null (its image goes with the
// pool). A take that ends as the close begins may still answer its image:
// like every image out, the close takes it back with the pool (see
// OruImage). When only the camera is closed during a take, the take answers
// its image as usual; give it back with FreeImage.
// Contexts: each callback is called with the context set with it, except the
// camera control callback and its Ex form, which share one context:
// SetCameraControlCallback and SetCameraControlCallbackEx each store their
// context for both (a null callback's too), so both callbacks are called with
// the context given last to either setter. Give the two the same context.
// Setting a callback (or null) outside every callback returns once the calls
// on other threads that began before it have returned: a context may be
// released once a later call replacing it has returned (a call of the same
// setter or, for the shared context, of either control setter); before that
// a callback may still receive it. Setting a callback inside a callback
// returns at once: a callback already running on another thread may still
// receive the context it replaced, until a later setting of any of the
// camera's callbacks made outside every callback has returned (or the SDK
// was closed outside every callback); release that context only then.
//
// Camera events 0 to 5, ORU_CAMERA_CONTROL_DISCONNECT and _RECONNECT.
using OruCameraControlCallback = void (*)(std::int32_t code, void* context);
// The same with the event's values; the record lasts for the call only.
using OruCameraControlCallbackEx = void (*)(std::int32_t code, OruCameraControlEventEx* event, void* context);
// 0: an image is pending (take it with GetPendingImage or
// GetPendingColorImage); 1: the camera-interface library dropped an image.
using OruImageNotificationCallback = void (*)(std::int32_t code, void* context);  // 0 image pending, 1 event 7
// The camera-interface library's raw image data, valid for the call only.
using OruImageCallback = void (*)(void* data, void* context);
// The camera's reply to SetTextCommand, on the thread that called it; the
// text lasts for the call only.
using OruTextCommandCallback = void (*)(const char* reply, void* context);
// A demosaiced image on its way through GetPendingColorImage (or
// GetLastPendingColorImage) with ORU_COLOR_IMAGE_FULL; the callback may run
// ScratchPadPostProcessImage on it, once. The image is not yet the
// program's: FreeColorImage of it answers false (see OruImage). An exception
// the callback throws leaves the take to its caller, which gets no image: the
// image has gone back to the pool, and the camera goes on delivering images.
using OruScratchPadCallback = void (*)(OruColorImage* image, void* context);

// Colour operations of ConcatenateColorTransform(operation, output_bit_depth),
// applied to the pipeline's pending stage in the order they are given; a
// commit (CommitColorPipeline) makes them act on the next colour image.
enum OruColorOperation : std::uint32_t {
    // Three u16 a pixel at output_bit_depth (0: the input depth), through the sRGB curve.
    ORU_COLOR_OUTPUT_SRGB_16 = 0,
    // The same without the sRGB curve.
    ORU_COLOR_OUTPUT_LINEAR_16 = 1,
    // Three u8 a pixel through the sRGB curve (output_bit_depth unused).
    ORU_COLOR_OUTPUT_SRGB_8 = 2,
    // Four u8 a pixel, the fourth 0, through the sRGB curve.
    ORU_COLOR_OUTPUT_SRGB_8_PADDED = 3,
    // Concatenate the camera's colour correction matrix.
    ORU_COLOR_CAMERA_CORRECTION = 8,
    // Concatenate the camera's default white balance matrix.
    ORU_COLOR_WHITE_BALANCE = 9,
    // White balance, correction, then ORU_COLOR_OUTPUT_SRGB_16.
    ORU_COLOR_BALANCED_SRGB_16 = 10
};

// Image modes of GetPendingColorImage and GetLastPendingColorImage.
enum OruColorImageMode : std::uint32_t {
    // Demosaic only: three u16 a pixel (blue, green, red) in color_buffer.
    ORU_COLOR_IMAGE_DEMOSAIC_ONLY = 0,
    // The whole colour road: demosaic, scratchpad callback, the camera's
    // colour pipeline; color_buffer holds the pipeline's output format.
    ORU_COLOR_IMAGE_FULL = 1
};

// One camera. Take images with GetPendingImage and give each back with
// FreeImage; the camera is created and destroyed by the SDK: the pointer that
// GetCamera gives stays valid until the SDK is closed.
//
// Every camera the SDK hands out is an OruCameraInternal: colour, tap-balance,
// raw datagram and averaging operations are reached by
// static_cast<OruCameraInternal*>(camera); IsColorCamera() tells whether the
// colour operations apply.
//
// Calls, in slot order:
//  0 Open: connects (reads the camera's registers, tap-balance tables and
//    colour facts) and stops it; true also when open already. False with last
//    error ORU_ERROR_CAMERA_COMM_FAILURE, the camera left closed, when replies
//    that the tap-balance tables need did not come, or came cut short or
//    unreadable: open it again. Each Open loads the tables afresh; what one
//    found of the camera's flash is not held against the next. Open a
//    camera before setting its parameters or starting it.
//  1 Close: disconnects and frees the pool's images (not those out with the
//    application).
//  2 IsOpen(out): *out = 1 open, 0 not; false for a null out.
//  3 GetCameraName: the name the camera keeps (asked of the camera); the text
//    is the camera object's, valid until its next GetCameraName or the SDK's
//    close. 4 SetCameraName: gives the camera a new name.
//  5 GetDataTypeSize(type): bytes of an ORU_ATTR_DATA_TYPE value (0, 1, 2, 4 or 8).
//  6 GetParameter(id, size, out) / 9 SetParameter(id, in): see OruParameterId
//    for types and units; false for an id above ORU_MAX_PARAMS - 1, a refused
//    read, or a read-only parameter written. A write the camera refuses (its
//    register is constant or read-only there) answers false with last error
//    ORU_ERROR_INVALID_PARAMETER and leaves the value as it was; a write the
//    camera takes but changes (such as a value held to its limits) answers
//    true, and GetParameter then answers the value the camera keeps. A write
//    answered otherwise, or not answered, answers false and leaves the value
//    not known (see What the SDK keeps above). A camera of firmware revision
//    below 2 cannot be asked its HSIZE, VSIZE and YPIXELS (on some, XBIN too):
//    the SDK holds each as the camera last took it in a write (Open writes
//    the sensor's full size), and GetParameter of one fails while that is not
//    known, until a write of it is taken. While GAIN (VGA_GAIN) is not
//    known, images are not tap balanced; TAPS_VALUE and READOUT_SPEED follow
//    the camera's own registers then. 7 GetParameterU32(id): the value, 0 when
//    it cannot be read. 8 SetParameterU32(id, value).
//  10 ResetCamera: the camera goes back to its power-up values and the SDK
//    forgets what it kept of them; XBIN and YBIN are then written 1. Until
//    written again, a camera of firmware revision below 2 fails GetParameter
//    of HSIZE, VSIZE and YPIXELS, and images are not tap balanced until GAIN
//    is written.
//  11 GetPendingImage: the oldest pending image, post-processed on the
//    calling thread (12-bit unpack, tap order and balance, region, binning,
//    averaging) with the geometry of the start it was captured under (taps,
//    region, binning), however many starts came since; or null at once when
//    none is pending (it does not wait: poll, or wait for the image
//    notification callback). 12
//    GetLastPendingImage: the newest; older pending images go back to the
//    pool. 13 FreeAllPendingImages: pending images (not those out) back to
//    the pool. 14 FreeImage(image): gives an image back; false for null, an
//    image not out, one given back already, or one whose take has not
//    returned yet (see OruImage).
//  15 StartEx(option), 16 Start: free-running acquisition; the geometry and
//    pool are built now, from the parameters as the camera holds them (the
//    sizes, region, bins, taps, readout speed and pixel depth; images are
//    binned by the XBIN the camera holds, which their x_bin gives): a start
//    that cannot read one of them fails with last error
//    ORU_ERROR_CAMERA_COMM_FAILURE. A
//    start (this or StartTriggerAcquisition) while the camera acquires, or
//    after a stop that failed, first stops it as Stop does, so that it sends
//    the new geometry; when that stop fails the start answers false with the
//    stop's last error. A start whose bin is larger than the region (XBIN
//    above XPIXELS, or YBIN above YPIXELS: no pixel left) answers false with
//    last error ORU_ERROR_INVALID_ROI. 17 Stop.
//  22 RewriteExposureTime: writes the exposure's default value.
//  23 GetLastErrorName, 24 GetLastError, 25 ClearLastError: see Results
//    above; the name is a static text.
//  27 SetTextCommand(text): sends a text command and waits for its reply
//    (up to 5 s; see Replies above), which goes to the text command callback.
//  28 SetTextCommandCallback: true. 29 .. 32 the other callback setters
//    (see the callback types): whether the camera-interface library took it.
//  33 StartTriggerAcquisition: answers 1 when the camera waits for triggers,
//    0 on failure (not a bool); a start, as Start says. 34
//    StopTriggerAcquisition(restart): restart true re-arms at once: the
//    acquisition is stopped and started again as by StartTriggerAcquisition,
//    with the geometry and pool built from the parameters as they are now;
//    true when both the stop and the start succeeded. 35 SoftwareTrigger: one
//    image per trigger.
//  18 .. 21, 26: reserved.
class ORU_SDK_CLASS OruCamera {
public:
    OruCamera(const OruCamera&) = delete;
    OruCamera& operator=(const OruCamera&) = delete;

    virtual bool Open() { return true; }                                                      // 0
    virtual bool Close() { return true; }                                                     // 1
    virtual bool IsOpen(std::uint32_t* opened) { return opened != nullptr; }                  // 2
    virtual const char* GetCameraName() { return nullptr; }                                   // 3
    virtual bool SetCameraName(const char*) { return true; }                                  // 4
    virtual std::uint32_t GetDataTypeSize(std::uint32_t) { return 0; }                        // 5
    virtual bool GetParameter(std::uint32_t, std::uint64_t, void*) { return true; }           // 6
    virtual std::uint32_t GetParameterU32(std::uint32_t) { return 0; }                        // 7
    virtual bool SetParameterU32(std::uint32_t, std::uint32_t) { return true; }               // 8
    virtual bool SetParameter(std::uint32_t, const void*) { return true; }                    // 9
    virtual bool ResetCamera() { return true; }                                               // 10
    virtual OruImage* GetPendingImage() { return nullptr; }                                   // 11
    virtual OruImage* GetLastPendingImage() { return nullptr; }                               // 12
    virtual bool FreeAllPendingImages() { return true; }                                      // 13
    virtual bool FreeImage(OruImage*) { return false; }                                       // 14
    virtual bool StartEx(std::uint32_t) { return true; }                                      // 15
    virtual bool Start() { return true; }                                                     // 16
    virtual bool Stop() { return true; }                                                      // 17
    virtual std::uint32_t ReservedCameraA() { return 0; }                                     // 18
    virtual std::uint32_t ReservedCameraB() { return 0; }                                     // 19
    virtual std::uint32_t AuxiliaryOperationA(std::uint32_t, std::uint32_t, void*) { return 0; }  // 20
    virtual bool AuxiliaryOperationB(std::uint32_t, std::uint32_t, void*) { return true; }        // 21
    virtual bool RewriteExposureTime() { return true; }                                       // 22
    virtual const char* GetLastErrorName() { return nullptr; }                                // 23
    virtual std::uint32_t GetLastError() { return 0; }                                        // 24
    virtual bool ClearLastError() { return true; }                                            // 25
    virtual bool ReservedCameraC() { return true; }                                           // 26
    virtual bool SetTextCommand(const char*) { return true; }                                 // 27
    virtual bool SetTextCommandCallback(OruTextCommandCallback, void*) { return true; }       // 28
    virtual bool SetCameraControlCallback(OruCameraControlCallback, void*) { return true; }   // 29
    virtual bool SetCameraControlCallbackEx(OruCameraControlCallbackEx, void*) { return true; }  // 30
    virtual bool SetImageNotificationCallback(OruImageNotificationCallback, void*) { return true; }  // 31
    virtual bool SetImageCallback(OruImageCallback, void*) { return true; }                   // 32
    virtual std::int32_t StartTriggerAcquisition() { return 1; }                              // 33
    virtual bool StopTriggerAcquisition(bool) { return true; }                                // 34
    virtual bool SoftwareTrigger() { return true; }                                           // 35
    virtual ~OruCamera() = default;                                                           // 36

protected:
    OruCamera() = default;
};

class ORU_SDK_CLASS OruColorCamera : public OruCamera {
protected:
    OruColorCamera() = default;
};

// The whole camera face: colour pipelines, colour images, tap-balance tables,
// raw datagrams and averaging. Every camera that GetCamera answers is one.
//  38, 39 ConcatenateColorTransform(operation (OruColorOperation), output
//    bit depth) or (nine doubles, row-major): into the pending stage; false
//    for an unknown operation. 40, 41 input and output lookup tables
//    (table, channels, bits), copied: channels must be 3 (blue, green, red)
//    and bits 1 .. 16; the table holds 3 x 2^bits u32 entries, entry v x 3 + c
//    for sample v of channel c, of which the low 16 bits are used. False, and
//    the pending table stays, for null, any other channel count or depth, or
//    no memory for the copy. 42 ClearColorTransform.
//    43 CommitColorPipeline: the next colour image takes the pending stage.
//  44 GetPendingColorImage(mode (OruColorImageMode)), 45
//    GetLastPendingColorImage(mode): as GetPendingImage, then the colour road
//    on the calling thread; while binning the colour steps are skipped
//    (last error 19) and the image comes with color_byte_count 0, its
//    samples raw. An image that could not be demosaiced (a colour
//    filter phase the camera reports out of 1 .. 4, no memory for the colour
//    buffer or planes) comes with color_byte_count 0: no colour output, and
//    neither the scratchpad callback nor the pipeline ran on it.
//    46 FreeColorImage: as FreeImage.
//  47 .. 57 tap-balance tables of multi-tap cameras (table index:
//    TAP_BALANCE_SELECT_*); 56 LoadDataFromMasterFile(file name).
//    50, 51 GetTableData and 53, 54 SetTableData reach a row through the
//    flash page that the camera holds in its memory: the row's page is
//    loaded first (the page it replaces saved first when rows were set on
//    it); 55 WriteCurrentPageToFlash saves the page to flash. After a page
//    exchange that failed (a page load, save or clear, or a row write,
//    without a whole reply), and once the camera has left the bus (its
//    disconnect or reconnect event: it may have powered up with its memory
//    cleared), the page the camera holds is not known: rows set and not yet
//    saved are dropped (set them again), the next row read or set loads its
//    page anew, and WriteCurrentPageToFlash answers false until one has.
//    Calls 48 .. 57 on several threads, and Open's table load, take turns:
//    a row read or set and the page load it needs are one step.
//  63 GetCameraInterfaceType: 0 Ethernet, 1 Camera Link, 2 USB.
//  64 SendData(data, bytes) / 65 RecvData(data, bytes, time-out in ms): raw
//    datagrams; bytes sent or received, 0 on failure.
//  66 GetImageAvgFrameCount, 67 SetImageAvgFrameCount(n): images averaged
//    into one from the next start; below 2 turns averaging off. The mean is
//    over images of one capture geometry: an image captured under other
//    taps, readout speed, region or binning than the images held starts it
//    afresh; across a stop and start that changed none of these it goes on.
//  68 IsColorCamera: the camera has a colour filter.
//  69 .. 76 the scratchpad pipeline, as 38 .. 43 on a second pipeline, run
//    from the scratchpad callback on its image by ScratchPadPostProcessImage.
//    70 ScratchPadPostProcessImage(image): false, and the image left as it
//    is, for any image but the freshly demosaiced one of a scratchpad
//    callback in progress, called on that callback's thread: null, one taken
//    with ORU_COLOR_IMAGE_DEMOSAIC_ONLY, one already handed out, one handed
//    to another thread, or one this call already ran on in that callback
//    (its samples are the first run's output).
//  77 GetCameraInterface: the camera-interface library's object (see
//    oru_camera_interface.h).
//  37, 58 .. 62: reserved.
class ORU_SDK_CLASS OruCameraInternal : public OruColorCamera {
public:
    virtual bool ReservedInternalA() { return true; }                                          // 37
    // Colour pipeline of the camera's images.
    virtual bool ConcatenateColorTransform(std::uint32_t operation, std::uint32_t output_bit_depth) = 0;  // 38
    virtual bool ConcatenateColorTransform(const double* matrix) = 0;                          // 39
    virtual bool SetInputLinearizationLut(const std::uint32_t* table, std::uint32_t channels, std::int32_t bits) = 0;  // 40
    virtual bool SetOutputNonLinearizationLut(const std::uint32_t* table, std::uint32_t channels, std::int32_t bits) = 0;  // 41
    virtual bool ClearColorTransform() = 0;                                                    // 42
    virtual bool CommitColorPipeline() = 0;                                                    // 43
    virtual OruColorImage* GetPendingColorImage(std::uint32_t) { return nullptr; }             // 44
    virtual OruColorImage* GetLastPendingColorImage(std::uint32_t) { return nullptr; }         // 45
    virtual bool FreeColorImage(OruColorImage* image) = 0;                                     // 46
    // Tap-balance tables.
    virtual bool EnableTapBalance(std::uint32_t, bool) { return true; }                        // 47
    virtual bool SelectTable(std::uint32_t) { return true; }                                   // 48
    virtual bool GetTableConfig(std::uint32_t*, std::uint32_t*) { return true; }               // 49
    virtual bool GetTableData(std::uint32_t, float*, float*, float*, float*, float*) { return true; }  // 50
    virtual bool GetTableData(std::uint32_t, float*, float*, float*) { return true; }          // 51
    virtual bool SetTableConfig(std::uint32_t, std::uint32_t) { return true; }                 // 52
    virtual bool SetTableData(std::uint32_t, float, float, float, float, float) { return true; }  // 53
    virtual bool SetTableData(std::uint32_t, float, float, float) { return true; }             // 54
    virtual bool WriteCurrentPageToFlash() { return true; }                                    // 55
    virtual bool LoadDataFromMasterFile(const char*) { return true; }                          // 56
    virtual bool WriteDataToCamera() { return true; }                                          // 57
    virtual bool ReservedInternalB() { return true; }                                          // 58
    virtual float GetAuxiliaryValueA() { return 0.0f; }                                        // 59
    virtual float GetAuxiliaryValueB() { return 0.0f; }                                        // 60
    virtual float GetAuxiliaryValueC() { return 0.0f; }                                        // 61
    virtual float GetAuxiliaryValueD() { return 0.0f; }                                        // 62
    // 0 Ethernet, 1 Camera Link, 2 USB.
    virtual std::uint32_t GetCameraInterfaceType() { return 0; }                               // 63
    virtual std::uint32_t SendData(const void*, std::uint32_t) { return 0; }                   // 64
    virtual std::uint32_t RecvData(void*, std::uint32_t, std::uint32_t) { return 0; }          // 65
    virtual std::uint32_t GetImageAvgFrameCount() { return 0; }                                // 66
    virtual bool SetImageAvgFrameCount(std::uint32_t) { return true; }                         // 67
    virtual bool IsColorCamera() { return false; }                                             // 68
    // Scratchpad colour pipeline, run by the scratchpad callback.
    virtual bool SetScratchPadCallback(OruScratchPadCallback, void*) { return false; }         // 69
    virtual bool ScratchPadPostProcessImage(OruColorImage*) { return false; }                  // 70
    virtual bool ScratchPadConcatenateColorTransform(std::uint32_t, std::uint32_t) { return false; }  // 71
    virtual bool ScratchPadConcatenateColorTransform(const double*) { return false; }          // 72
    virtual bool ScratchPadSetInputLinearizationLut(const std::uint32_t*, std::uint32_t, std::int32_t) { return false; }  // 73
    virtual bool ScratchPadSetOutputNonLinearizationLut(const std::uint32_t*, std::uint32_t, std::int32_t) { return false; }  // 74
    virtual bool ScratchPadClearColorTransform() { return false; }                             // 75
    virtual bool ScratchPadCommitColorPipeline() { return false; }                             // 76
    virtual ICameraInterface* GetCameraInterface() { return nullptr; }                         // 77

protected:
    OruCameraInternal() = default;
};

// ---------------------------------------------------------------------------
// The SDK front.

// Image file writers; any thread may use them. The object is static: never
// delete it.
class ORU_SDK_CLASS OruUtil {
public:
    // 16-bit greyscale files of an image's pixel buffer at its width and
    // height; path is a file name in the system's encoding. True when the
    // whole file was written; a failed file is removed.
    virtual bool WriteTiff16(const char* path, OruImage* image) = 0;
    virtual bool WritePng16(const char* path, OruImage* image) = 0;
    virtual ~OruUtil() = default;
};

// Application connect callback: event 1 connect, 2 disconnect; camera index is
// the SDK's camera number; the texts stay valid until the SDK is closed.
// It runs on the camera-interface library's thread; the answer is not used.
// Once Close has returned, no call of it runs or begins, except after a Close
// made inside a callback (see the thread contract above): a call already under
// way on another thread may then still run.
using OruCameraConnectCallback = int (*)(int event_id, int camera_index, const char* name, const char* serial_number,
                                         const char* interface_type, void* context);

// The SDK object. Its operations before Open, or after Close, answer 0, null
// or false (Open, Close: true).
//  0 Open: makes the camera manager; true when open (also when open already).
//  1 Close: closes and destroys every camera (pointers from GetCamera and
//    images still out become invalid) and unloads the libraries; it first
//    waits for the calls in progress on the cameras, unless made inside a
//    callback (see the thread contract above).
//  2 GetNumberOfCameras: finds the cameras of every interface library and
//    answers their count (at most 8). Call it before GetCamera: until then
//    GetCamera answers null. A second call counts again.
//  3 GetCamera(i): camera i (0 .. count - 1), null outside.
//  4 GetCameraInterfaceTypeStr(i), 6 GetCameraName(i), 7
//    GetCameraSerialNumStr(i), 5 GetCameraAddressStr(i, kind 0 .. 3): texts
//    kept by the SDK, null when empty or i out of range; valid until Close
//    (a connection event may rewrite them in place).
//  13 GetUtil: the image file writers.
//  8 .. 12: reserved.
class ORU_SDK_CLASS OruSDK {
public:
    OruSDK(const OruSDK&) = delete;
    OruSDK& operator=(const OruSDK&) = delete;

    virtual bool Open() { return true; }                                                // 0
    virtual bool Close() { return true; }                                               // 1
    virtual int GetNumberOfCameras() { return 0; }                                      // 2
    virtual OruCamera* GetCamera(int) { return nullptr; }                               // 3
    virtual const char* GetCameraInterfaceTypeStr(int) { return nullptr; }              // 4
    virtual const char* GetCameraAddressStr(int, int) { return nullptr; }               // 5
    virtual const char* GetCameraName(int) { return nullptr; }                          // 6
    virtual const char* GetCameraSerialNumStr(int) { return nullptr; }                  // 7
    virtual std::uint32_t ReservedSdkA() { return 0; }                                  // 8
    virtual std::uint32_t ReservedSdkB() { return 0; }                                  // 9
    virtual std::uint32_t ReservedSdkC() { return 0; }                                  // 10
    virtual bool ReservedSdkD() { return true; }                                        // 11
    virtual bool ReservedSdkE() { return true; }                                        // 12
    virtual OruUtil* GetUtil();                                                         // 13
    virtual ~OruSDK() = default;                                                        // 14

protected:
    OruSDK() = default;
};

// The library's exports. oru_create_sdk answers the process's one SDK object
// (null when it cannot be made); oru_destroy_sdk closes it as Close does, and
// frees it (null is ignored). oru_set_camera_connect_callback works once the
// SDK is open (false before); the callback is called on every later
// connection event.
#ifdef ORU_SDK_BUILD
#define ORU_SDK_API KX_EXPORT
#elif defined(_WIN32)
#define ORU_SDK_API KX_EXTERN_C __declspec(dllimport)
#else
#define ORU_SDK_API KX_EXTERN_C
#endif
ORU_SDK_API OruSDK* oru_create_sdk();
ORU_SDK_API void oru_destroy_sdk(OruSDK* sdk);
ORU_SDK_API bool oru_set_camera_connect_callback(OruCameraConnectCallback callback, void* context);
// "oru_sdk.dll", its version and the camera-interface libraries' versions, one
// a line: a static text, rewritten by the next call.
ORU_SDK_API const char* get_version_str();
