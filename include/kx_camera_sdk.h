/* The camera C API (kexon_oru_camera_sdk): find cameras by serial number, open
 * them, read and set their parameters, arm them and receive frames by callback
 * or by polling. Include this header and link kexon_oru_camera_sdk; the
 * libraries it loads at run time (kexon_unified_sdk_kernel,
 * kexon_unified_sdk_main, kexon_oru_vn_camera_device, kexon_oru_usb_driver,
 * kexon_oru_usb_hotplug_monitor, kexon_oru_logger) must lie in the same
 * directory as kexon_oru_camera_sdk itself.
 *
 * A session: kx_camera_open_sdk(), kx_camera_discover_available_cameras(),
 * kx_camera_open_camera(serial number), parameter calls, then either a frame
 * callback (kx_camera_set_frame_available_callback() before kx_camera_arm()) or
 * polling (kx_camera_get_pending_frame_or_null() after kx_camera_arm()),
 * kx_camera_disarm(), kx_camera_close_camera(), kx_camera_close_sdk().
 *
 * Statuses. Every function answers an int: 0 for success, otherwise
 *   - a kx_camera_error_code (1001-1005) of the camera API itself;
 *   - a kx_unified_error_code (1-16, kx_module_interface.h) passed on from the
 *     device layers; among them 13 "error - Communication failure" for a
 *     command the camera does not take, or does not answer, within 2 seconds
 *     each (a reply that comes later, even after the next command, is
 *     discarded: a call never answers with another command's reply, and fails
 *     with 13 when it cannot tell which command a reply answers) and 14
 *     "error - Device disconnected" for a command to a camera that has left
 *     the bus;
 *   - 6 "error - Get data failed" when the camera's reply holds no value of the
 *     expected form;
 *   - 1 "error - Memory deallocate error" for discovery while the SDK is not
 *     open (opening a camera then answers 1002: no camera is known), and when
 *     the system refuses memory or a thread.
 * Exceptions, said at the function: kx_camera_open_sdk and kx_camera_close_sdk
 * answer a flat 1 for any failure (the last error names the cause), and the
 * text getters answer KX_CAMERA_TEXT_TRUNCATED (1) when they cut their text.
 * After a failure kx_camera_get_last_error() gives the calling thread's error
 * text. A null camera handle or a null output answers 1003 and sends nothing.
 *
 * Handles. A camera handle is the pointer kx_camera_open_camera() gives; after
 * kx_camera_close_camera() or kx_camera_close_sdk() it answers 1003, and it is
 * never given out again. Both closes wait for the calls other threads are
 * making on what they close; calls made meanwhile answer 1003 (on a camera) or
 * 1 (discovery and open).
 *
 * Threads. Every function may be called from any thread, several at once,
 * callbacks included. Calls on one camera are serialised per command: one
 * command and its reply at a time, so each call gets the reply to its own
 * command; a call that sends two commands (kx_camera_set_name, the trigger
 * setters, the range getters) may interleave with another thread's command
 * on the same camera. The last-error text is per thread. A camera that does
 * not answer holds up, each for its time-outs, the calls on it and the
 * discovery or arrival that asks it, but no call on another camera, opens and
 * closes included.
 * A call made from a callback never waits for a thread that may be waiting
 * for it: threads wait for one another in one order only, the application's
 * threads for the SDK's, the hot-plug thread (a disarm or close made from a
 * hot-plug callback) for the acquisition threads, and an acquisition thread
 * (a frame callback's disarm or close of another camera) for another only
 * outside that one's callback, frame callbacks running one at a time. So a
 * disarm or close made from a hot-plug callback waits for the camera's frame
 * callback to return, as from any thread, while kx_camera_open_sdk and
 * kx_camera_close_sdk made from any callback stop the hot-plug thread without
 * waiting for it: a hot-plug callback under way may still run after they
 * return (after a close its calls answer as on a closed SDK). A callback that
 * waits for another callback, or for a thread waiting for one, waits for ever.
 *
 * Units. Times are in microseconds (exposure, frame time, sensor readout
 * time) unless a name says milliseconds; gain is in the camera's gain steps
 * (0: no gain) and black level and hot-pixel threshold in pixel values
 * (digital counts at the camera's bit depth); pixel sizes are in micrometres.
 * Each range getter gives the camera's own limits. */
#ifndef KX_CAMERA_SDK_H
#define KX_CAMERA_SDK_H

#include "kx_export.h"

#ifdef KX_CAMERA_SDK_BUILD
#define KX_CAMERA_API KX_EXPORT
#elif defined(_WIN32)
#define KX_CAMERA_API KX_EXTERN_C __declspec(dllimport)
#else
#define KX_CAMERA_API KX_EXTERN_C
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes of the camera API beyond the device layers' codes (kx_module_interface.h). */
enum kx_camera_error_code {
    KX_CAMERA_NO_ERROR = 1000,            /* "No error" */
    KX_CAMERA_INSUFFICIENT_BUFFER = 1001, /* "error - Insufficient buffer size" */
    KX_CAMERA_UNSUPPORTED = 1002,         /* "error - Unsupported": unknown serial number, absent feature, unknown reply */
    KX_CAMERA_INVALID_PARAMETER = 1003,   /* "error - Invalid parameter": null or out-of-range argument, closed handle */
    KX_CAMERA_INVALID_OPERATION = 1004,   /* "error - Invalid operation": not in the camera's present state */
    KX_CAMERA_FIRMWARE_COMMAND = 1005     /* "error - Firmware command": the camera answered with an error text;
                                             the last error is "error - " and the camera's text */
};

/* Text getters answer 1 when the text was cut to fit the caller's buffer (it is
 * then size - 1 characters and a NUL); the last error stays "no error". */
enum { KX_CAMERA_TEXT_TRUNCATED = 1 };

/* USB port type: kx_camera_get_usb_port_type (which answers 1002 instead of
 * UNKNOWN) and the connect callback (which reports UNKNOWN too). */
enum kx_camera_usb_port_type {
    KX_CAMERA_USB_1_0 = 0,
    KX_CAMERA_USB_2_0 = 1,
    KX_CAMERA_USB_3_0 = 2,
    KX_CAMERA_USB_UNKNOWN = 3
};

enum kx_camera_operation_mode {
    KX_CAMERA_OPERATION_MODE_SOFTWARE_TRIGGERED = 0, /* "hwtrig none": frames run from arm, or per kx_camera_issue_software_trigger */
    KX_CAMERA_OPERATION_MODE_HARDWARE_TRIGGERED = 1, /* "hwtrig std": each trigger input edge starts the frames */
    KX_CAMERA_OPERATION_MODE_BULB = 2                /* "hwtrig bulb": the trigger input's level sets the exposure */
};

enum kx_camera_trigger_polarity {
    KX_CAMERA_TRIGGER_POLARITY_ACTIVE_HIGH = 0, /* "hi" */
    KX_CAMERA_TRIGGER_POLARITY_ACTIVE_LOW = 1   /* "lo" */
};

/* Data rates the camera may offer; 2 and 3 map to "fps" 30 and 50 (frames per second). */
enum kx_camera_data_rate {
    KX_CAMERA_DATA_RATE_RESERVED_0 = 0,
    KX_CAMERA_DATA_RATE_RESERVED_1 = 1,
    KX_CAMERA_DATA_RATE_FPS_30 = 2,
    KX_CAMERA_DATA_RATE_FPS_50 = 3
};

enum kx_camera_eep_status {
    KX_CAMERA_EEP_OFF = 0,         /* "off" */
    KX_CAMERA_EEP_ON_ACTIVE = 1,   /* "on active" */
    KX_CAMERA_EEP_ON_INACTIVE = 2, /* "on inactive" */
    KX_CAMERA_EEP_ON_BULB = 3      /* "on bulb" */
};

enum kx_camera_communication_interface { KX_CAMERA_COMMUNICATION_USB = 2 };

enum kx_camera_sensor_type {
    KX_CAMERA_SENSOR_MONOCHROME = 0,
    KX_CAMERA_SENSOR_BAYER = 1,
    KX_CAMERA_SENSOR_MONOCHROME_POLARIZED = 2
};

/* Polarisation phase of a polarisation sensor: 0, 45, 90 or 135 degrees. */
enum kx_camera_polar_phase { KX_CAMERA_POLAR_0 = 0, KX_CAMERA_POLAR_45 = 1, KX_CAMERA_POLAR_90 = 2, KX_CAMERA_POLAR_135 = 3 };

/* Colour-filter (Bayer) phase: where the filter pattern starts, as the camera names it. */
enum kx_camera_color_filter_phase {
    KX_CAMERA_CFA_RED = 0,
    KX_CAMERA_CFA_BLUE = 1,
    KX_CAMERA_CFA_GREEN_LEFT_OF_RED = 2,
    KX_CAMERA_CFA_GREEN_LEFT_OF_BLUE = 3
};

/* Bounds of the outputs that take no size: a matrix is at most 9 floats (3 x 3,
 * row-major); the output colour space text, NUL included, at most 256 bytes. */
enum { KX_CAMERA_MATRIX_SIZE = 9, KX_CAMERA_COLOR_SPACE_SIZE = 256 };

/* The tag block at the head of every frame, handed as the frame's metadata:
 * the camera's own format, as the camera sent it. Little-endian 32-bit words
 * in (tag, value) pairs; a tag is four ASCII characters read as a
 * little-endian word.
 *   pair 0: KX_CAMERA_METADATA_MAGIC and a word of the camera's own;
 *   then tags in any order, those below among them; skip the others;
 *   last:   KX_CAMERA_METADATA_ENDT and a word of the camera's own.
 * The pixels follow the block directly: image = metadata + metadata_size,
 * metadata_size = 8 x the IOFF value. A frame without the magic has no
 * block: it is all pixels, with null metadata, size 0 and frame count 0. */
enum kx_camera_metadata_tag {
    KX_CAMERA_METADATA_MAGIC = 0x0055524F, /* "ORU\0": the block's first word */
    KX_CAMERA_METADATA_FCNT = 0x544E4346,  /* "FCNT": the frame count, 1 for the first frame after each arm */
    KX_CAMERA_METADATA_IFMT = 0x544D4649,  /* "IFMT": bit 0 set when the camera sent 12-bit packed pixels
                                              (they reach the application unpacked, 16 bits each) */
    KX_CAMERA_METADATA_IOFF = 0x46464F49,  /* "IOFF": offset of the pixels from the block's start, in 8-byte units */
    KX_CAMERA_METADATA_ENDT = 0x54444E45   /* "ENDT": the block's last pair */
};

/* Hot-plug callbacks run on the SDK's one hot-plug thread, one event at a time
 * in the order the cameras came and went; events that come meanwhile wait
 * for it. Listening starts when a connect or disconnect callback is set
 * while the SDK is open: a callback set before kx_camera_open_sdk starts it
 * only when set again after the open, and a second kx_camera_open_sdk stops
 * the listening thread until a callback is set again. Clearing one callback
 * (null) leaves the other and the thread as they are. A callback may call any
 * function of this API, kx_camera_open_camera and kx_camera_close_sdk included
 * (what such calls wait for: see Threads at the top).
 * serial_number is valid until the callback returns; a camera without one is
 * named by its device id. An arrival that cannot read the camera (this
 * process opened it before the arrival was reported) names it by the serial
 * number it is known by (its device id when none is), with usb_port_type
 * KX_CAMERA_USB_UNKNOWN. */
/* A camera arrived; it can be opened by serial_number from now on.
 * usb_port_type: a kx_camera_usb_port_type. */
typedef void (*kx_camera_connect_callback)(const char* serial_number, int usb_port_type, void* context);
/* A camera left; calls on a handle opened on it fail from now on (close it). */
typedef void (*kx_camera_disconnect_callback)(const char* serial_number, void* context);

/* Called on the camera's acquisition thread for every frame, serialised across
 * all cameras (one callback at a time in the process). camera: the handle;
 * image: width x height 16-bit pixels (the image width and height when armed),
 * each holding bit-depth significant bits; frame_count: the frame's FCNT, so a
 * gap between two callbacks counts the frames lost since (by the camera, or by
 * the SDK when every slot was still in use); metadata: the frame's tag block
 * (KX_CAMERA_METADATA_*) of metadata_size bytes. The pointers are valid until
 * the callback returns. The callback may call any function of this API,
 * disarm, close and kx_camera_close_sdk included (what such calls wait for:
 * see Threads at the top). A callback slower than the frames loses the frames
 * beyond the armed number of slots. */
typedef void (*kx_camera_frame_available_callback)(void* camera, unsigned short* image, int frame_count,
                                                   unsigned char* metadata, int metadata_size, void* context);

/* SDK */
/* Binds the SDK's libraries and opens the device layers: 0, or 1 for any
 * failure (the last error names it, e.g. "error - Failed to open module" when
 * a library is missing). A second open while open keeps the binding, stops the
 * hot-plug listening thread (see the hot-plug callbacks; made from a callback,
 * without waiting for a hot-plug callback under way) and opens again. */
KX_CAMERA_API int kx_camera_open_sdk(void);
/* Stops the hot-plug thread, disarms and closes every camera still open (polls
 * waiting on them end at once), waits for the calls other threads are making,
 * closes the device layers and unloads them: 0, or 1 when the device layers
 * refused (closed all the same). 0 also when the SDK was not open. Closes run
 * one at a time: a close made while another thread closes waits for that
 * close to end, then answers as a close of a closed SDK (0). A close made from
 * a callback while another thread closes answers 0 at once and leaves the
 * closing to that thread (which waits for the callback to return); one made
 * from a callback otherwise does not wait for a hot-plug callback under way. */
KX_CAMERA_API int kx_camera_close_sdk(void);
/* The calling thread's last error text: "" before its first call, "no error"
 * after a success; valid until the thread's next call into the API. */
KX_CAMERA_API const char* kx_camera_get_last_error(void);
/* Sends a command text and copies the camera's reply (NUL-terminated, at most
 * response_size bytes): 0, 1003 (null argument, size < 1), 1005 (the camera
 * answered with an error text) or a device-layer status. */
KX_CAMERA_API int _internal_command(void* camera, const char* command, char* response, int response_size);

/* Discovery, open and close, hot-plug */
/* Space-separated serial numbers of the cameras that can be opened now (no
 * trailing space, "" for none), NUL-terminated: the attached cameras that no
 * program has open. A camera open in this process or in another is not
 * listed (once closed it is listed again); its serial number stays known, so
 * kx_camera_open_camera finds it after the close. Answers 0; 1001 when they
 * do not fit in size bytes; 1003; 1 while the SDK is not open; a device-layer
 * status when a listed camera cannot be read (the buffer is then untouched). */
KX_CAMERA_API int kx_camera_discover_available_cameras(char* serial_numbers, int size);
/* Opens the camera of a serial number that discovery or an arrival reported
 * and stops it (disarmed): 0; 1002 for a serial number not known; 1003; a
 * device-layer status when it cannot be opened (open already, or gone), or
 * 1005 or a device-layer status when the camera does not answer its command
 * list. An open that fails writes no handle into *camera and leaves the
 * camera closed: it can be opened again. */
KX_CAMERA_API int kx_camera_open_camera(const char* serial_number, void** camera);
/* Disarms first when armed, then closes: 0, 1003, or the device layers'
 * status (the handle is closed in every case). Polls that other threads are
 * making on the camera end at once, whatever the poll time-out. */
KX_CAMERA_API int kx_camera_close_camera(void* camera);
/* Sets or (null) clears a hot-plug callback and its context: 0 (1 only when
 * the system refuses the thread). See the callback types above. */
KX_CAMERA_API int kx_camera_set_camera_connect_callback(kx_camera_connect_callback callback, void* context);
KX_CAMERA_API int kx_camera_set_camera_disconnect_callback(kx_camera_disconnect_callback callback, void* context);

/* Arming and frames */
/* Allocates number_of_frames frame slots of (2 x width x height + 16384) bytes
 * each (the image size read from the camera now, or the overrides), turns the
 * tag block on and arms the camera: 0; 1003 (frames < 1, or more than
 * 2^31 - 1 bytes in all, or a close of the camera has begun, before or
 * during the arm); 1004 (armed already, another thread's arm or disarm is
 * under way, or a disarm on another thread came during the arm: the camera
 * stays disarmed); 14 when the camera has left the bus (polls answer 14 too);
 * 1005 or a device-layer status when the camera refuses (it stays disarmed).
 * The slots are sized by the image size read at the arm's start; the
 * camera's settings are read again just before the camera is armed, and the
 * arm fails when one of them cannot be read (1005 for an error text of the
 * camera, 6 for another reply that is no number, 13 for none) or the image
 * size is another by then (7: a call on another thread changed the region or
 * binning meanwhile). An arm that answers anything but 0 leaves no run
 * behind: no frame of it is delivered, by poll or callback (once the camera
 * may have been armed, the arm tells it "stop" and gives its frame slots up
 * before it returns). When the camera left the last "stop" unanswered (or
 * answered it with an error), it may still be running: an arm tells it
 * "stop" again first, and answers that status when it fails again (a
 * "stop" that fails with 13 is told once more: when the camera dropped its
 * last reply, its answer to the first is taken for that one). A
 * software-triggered camera starts its frames at once; the others wait for
 * their trigger. Frames reach the
 * frame-available callback when one is set, else they wait for
 * kx_camera_get_pending_frame_or_null; frames that find every slot in use, or
 * that arrive damaged or cut short, are lost (the frame count shows the gap).
 * Frames of a run that a disarm ended, still on their way, are not delivered
 * after the next arm, told apart in two ways. An arm after a disarm first
 * waits until the camera's stream has been quiet for 100 ms while the SDK was
 * asking it for data (time in which the SDK's transport had no request at the
 * camera, being held up, does not count; a camera that goes on sending, or a
 * transport that cannot ask, for 5 s fails the arm with a device-layer
 * status). And until the new run's first frame, a frame that comes within 5 s
 * of the disarm with an FCNT above the last one seen of the stopped run (of
 * the last run before it that showed one, when no FCNT of the stopped run was
 * seen), or with FCNT 0, is taken for a stopped run's and not delivered, and
 * its FCNT becomes that last one (the camera counts each run from 1, its
 * 32-bit FCNT going on from 4294967295 to 0; a frame whose count cannot be
 * read, or whose first unit cannot be told for a frame start, puts that last
 * one one higher, 4294967295 to 0). So every
 * frame delivered after an arm is of the new run, its first one FCNT 1 unless
 * that one was lost, but for four cases the counts cannot tell:
 *   - a run no FCNT of which reached the SDK before the next arm, whose
 *     frames come after it with silences longer than 100 ms: they are
 *     delivered as the new run's, and the counts show it as a restart (the
 *     stopped run's FCNT from its first frames on, then FCNT 1 of the new one);
 *   - a new run whose frames up to that last FCNT are all lost before their
 *     first unit reaches the SDK: its frames until 5 s after the disarm are
 *     taken for a stopped run's and lost (the first FCNT delivered shows the
 *     gap);
 *   - a stopped run whose last frame to reach the SDK has FCNT 0 (its count
 *     has just gone round): the new run's FCNT 1, 2, ... go on from it as the
 *     stopped run's would, and its frames until 5 s after the disarm are taken
 *     for a stopped run's and lost;
 *   - frames of a stopped run that reach the SDK more than 5 s after the
 *     disarm, before the new run's first, are delivered as the new run's
 *     (their FCNT goes on from the stopped run's last one).
 * The arm's wait holds nothing the camera's other calls need: they go on
 * meanwhile. A poll answers no frame (see kx_camera_get_pending_frame_or_null);
 * a disarm leaves the camera disarmed and the arm answers 1004 once its wait
 * is over; a close ends the wait at once and the arm answers 1003. */
KX_CAMERA_API int kx_camera_arm(void* camera, int number_of_frames);
/* Stops the camera and the acquisition; once it returns no callback of the
 * camera runs (a callback disarming its own camera excepted, which ends after
 * it returns): 0, 1003, or the status of the camera's "stop". Whatever it
 * answers the camera is disarmed afterwards: no frame is taken for it any
 * more and kx_camera_get_is_armed answers 0 (when "stop" failed the camera
 * itself may still run; the next arm sees to it). Disarming a disarmed camera
 * sends "stop" again. While a disarm waits for the camera's answer, the
 * camera's calls that send no command go on: polls, kx_camera_get_is_armed
 * and callback changes (1004 while it was armed) answer at once. */
KX_CAMERA_API int kx_camera_disarm(void* camera);
/* Starts the next frames of a software-triggered camera ("start"): 0, 1003, 1005 or a device-layer status. */
KX_CAMERA_API int kx_camera_issue_software_trigger(void* camera);
/* 1 from an arm that answered 0 until the next disarm returns (whatever it
 * answers), else 0. */
KX_CAMERA_API int kx_camera_get_is_armed(void* camera, int* is_armed);
/* Polls for the next frame, waiting up to the poll time-out: 0 with the frame,
 * or 0 with a null image, null metadata and 0 count and size when none came
 * within it, or while another thread's arm is under way (the poll then waits
 * for that arm no longer than the time-out, and takes no frame); 1003 (a null
 * output); 1004 while a frame-available callback is set; a device-layer
 * status, among them 14 once the camera has left the bus and the frames it
 * delivered before have been taken (a poll waiting when it leaves ends at once). The outputs are as
 * for the frame callback. The frame stays the calling thread's until that
 * thread's next call of this function on the camera (which gives its slot back
 * for new frames), a disarm, an arm or the close. With several threads polling
 * one camera, each thread holds the slot of the last frame it took (one slot
 * per thread), and no other thread's poll gives that slot back. */
KX_CAMERA_API int kx_camera_get_pending_frame_or_null(void* camera, unsigned short** image, int* frame_count,
                                                      unsigned char** metadata, int* metadata_size);
/* Sets or (null) clears the frame-available callback and its context; only
 * while disarmed and no arm is under way (else 1004, the old callback stays;
 * a camera being disarmed is armed until the disarm returns). */
KX_CAMERA_API int kx_camera_set_frame_available_callback(void* camera, kx_camera_frame_available_callback callback,
                                                         void* context);
KX_CAMERA_API int kx_camera_get_frame_available_callback(void* camera, kx_camera_frame_available_callback* callback);
/* The poll time-out of kx_camera_get_pending_frame_or_null, in milliseconds:
 * 100 after open; a negative value counts as 0 (no wait). */
KX_CAMERA_API int kx_camera_get_image_poll_timeout(void* camera, int* milliseconds);
KX_CAMERA_API int kx_camera_set_image_poll_timeout(void* camera, int milliseconds);
/* Image size used by the following arms in place of asking the camera, in
 * pixels; both at least 1 (else 1003); they stay until the camera is closed.
 * Frames are cut by the camera's own image size: an arm whose overrides
 * differ from it answers 1003. */
KX_CAMERA_API int _set_image_size_overrides(void* camera, int width, int height);

/* Identity */
/* Frames per second that reached the frame callback, averaged over the last
 * window of at least one second; 0 before the first window (and when polling). */
KX_CAMERA_API int kx_camera_get_measured_frame_rate(void* camera, double* frames_per_second);
/* Text getters: the camera's text, NUL-terminated within size bytes (size at
 * least 1, else 1003); KX_CAMERA_TEXT_TRUNCATED when cut. */
KX_CAMERA_API int kx_camera_get_model(void* camera, char* buffer, int size);
KX_CAMERA_API int kx_camera_get_name(void* camera, char* buffer, int size);
KX_CAMERA_API int kx_camera_get_serial_number(void* camera, char* buffer, int size);
KX_CAMERA_API int kx_camera_get_firmware_version(void* camera, char* buffer, int size);
/* Unlocks the camera's name ("nvfbms cy"), then sets it. */
KX_CAMERA_API int kx_camera_set_name(void* camera, const char* name);
/* Lengths in characters the camera allows for these texts. */
KX_CAMERA_API int kx_camera_get_model_string_length_range(void* camera, int* min, int* max);
KX_CAMERA_API int kx_camera_get_name_string_length_range(void* camera, int* min, int* max);
KX_CAMERA_API int kx_camera_get_serial_number_string_length_range(void* camera, int* min, int* max);

/* Exposure and timing */
/* Exposure time in microseconds; set: at least 0 (else 1003), within the range. */
KX_CAMERA_API int kx_camera_get_exposure_time(void* camera, long long* exposure);
KX_CAMERA_API int kx_camera_set_exposure_time(void* camera, long long exposure);
KX_CAMERA_API int kx_camera_get_exposure_time_range(void* camera, long long* min, long long* max);
/* Time one frame takes at the present settings, in microseconds. */
KX_CAMERA_API int kx_camera_get_frame_time(void* camera, int* frame_time);
/* Time the sensor takes to read one frame out, in microseconds. */
KX_CAMERA_API int kx_camera_get_sensor_readout_time(void* camera, int* readout_time);

/* Geometry */
/* Size of the frames, in pixels: the region of interest divided by the binning. */
KX_CAMERA_API int kx_camera_get_image_width(void* camera, int* width);
KX_CAMERA_API int kx_camera_get_image_height(void* camera, int* height);
KX_CAMERA_API int kx_camera_get_image_width_range(void* camera, int* min, int* max);
KX_CAMERA_API int kx_camera_get_image_height_range(void* camera, int* min, int* max);
/* Size of the whole sensor, in pixels. */
KX_CAMERA_API int kx_camera_get_sensor_width(void* camera, int* width);
KX_CAMERA_API int kx_camera_get_sensor_height(void* camera, int* height);
/* Bytes per pixel in the frames (2). */
KX_CAMERA_API int kx_camera_get_sensor_pixel_size_bytes(void* camera, int* bytes);
/* Size of one sensor pixel, in micrometres. */
KX_CAMERA_API int kx_camera_get_sensor_pixel_width(void* camera, double* width);
KX_CAMERA_API int kx_camera_get_sensor_pixel_height(void* camera, double* height);
/* Significant bits of each 16-bit pixel value (pixel values run from 0 to 2^bit_depth - 1). */
KX_CAMERA_API int kx_camera_get_bit_depth(void* camera, int* bit_depth);
/* Region of interest: upper-left and lower-right corners in sensor pixels,
 * both inclusive (width = lower_right_x - upper_left_x + 1). Set: upper-left at
 * least 0 and lower-right at least 1 (else 1003); a region the camera refuses
 * (its width must start on an even and end on an odd column and, binned, be a
 * multiple of 4) answers 1005 with the camera's reason; so does any change
 * while armed ("Camera Running"). */
KX_CAMERA_API int kx_camera_get_roi(void* camera, int* upper_left_x, int* upper_left_y, int* lower_right_x,
                                    int* lower_right_y);
KX_CAMERA_API int kx_camera_set_roi(void* camera, int upper_left_x, int upper_left_y, int lower_right_x,
                                    int lower_right_y);
/* The range of each corner coordinate as the camera gives it: the four
 * minimum outputs first, then the four maximum outputs. */
KX_CAMERA_API int kx_camera_get_roi_range(void* camera, int* upper_left_x_min, int* upper_left_y_min,
                                          int* lower_right_x_min, int* lower_right_y_min, int* upper_left_x_max,
                                          int* upper_left_y_max, int* lower_right_x_max, int* lower_right_y_max);
/* Binning: sensor pixels combined into one image pixel across (x) and down
 * (y); set: at least 1 (else 1003), refused by the camera while armed (1005). */
KX_CAMERA_API int kx_camera_get_binx(void* camera, int* binx);
KX_CAMERA_API int kx_camera_set_binx(void* camera, int binx);
KX_CAMERA_API int kx_camera_get_binx_range(void* camera, int* min, int* max);
KX_CAMERA_API int kx_camera_get_biny(void* camera, int* biny);
KX_CAMERA_API int kx_camera_set_biny(void* camera, int biny);
KX_CAMERA_API int kx_camera_get_biny_range(void* camera, int* min, int* max);

/* Triggering */
/* Frames each trigger (or the arm of a software-triggered camera) starts; 0 runs until disarmed. */
KX_CAMERA_API int kx_camera_get_frames_per_trigger_zero_for_unlimited(void* camera, int* frames);
KX_CAMERA_API int kx_camera_set_frames_per_trigger_zero_for_unlimited(void* camera, unsigned int frames);
KX_CAMERA_API int kx_camera_get_frames_per_trigger_range(void* camera, unsigned int* min, unsigned int* max);
/* A fixed answer: writes 0 (not supported) for every mode, sends nothing. */
KX_CAMERA_API int kx_camera_get_is_operation_mode_supported(void* camera, int mode, int* supported);
/* A kx_camera_operation_mode. Get: 1002 for a mode the camera names that has
 * no value here. Set: any value other than 0 and 1 selects BULB, and the
 * trigger polarity stays as it is (ACTIVE_HIGH when the camera reports none;
 * 1002 when it reports one that has no value here). */
KX_CAMERA_API int kx_camera_get_operation_mode(void* camera, int* mode);
KX_CAMERA_API int kx_camera_set_operation_mode(void* camera, int mode);
/* A kx_camera_trigger_polarity. Get: 1002 when the camera reports none (its
 * mode waits for no trigger) or one that has no value here. Set: any value
 * other than 0 selects ACTIVE_LOW (1002 when the camera reports a polarity
 * that has no value here). */
KX_CAMERA_API int kx_camera_get_trigger_polarity(void* camera, int* polarity);
KX_CAMERA_API int kx_camera_set_trigger_polarity(void* camera, int polarity);

/* Data rate, LED, EEP, hot pixels */
/* A kx_camera_data_rate. Get: with the "fps" feature only (else 1002), and
 * 1002 for a rate the camera reports that has no value here. Set: 2 and 3
 * only (else 1003), sent whatever the features (a camera without "fps"
 * answers 1005). */
KX_CAMERA_API int kx_camera_get_data_rate(void* camera, int* data_rate);
KX_CAMERA_API int kx_camera_set_data_rate(void* camera, int data_rate);
/* 1 for 2 and 3 when the camera has the "fps" feature, else 0. */
KX_CAMERA_API int kx_camera_get_is_data_rate_supported(void* camera, int data_rate, int* supported);
/* The status LED: 1 on, 0 off; set: any non-zero value is on. */
KX_CAMERA_API int kx_camera_get_is_led_on(void* camera, int* is_on);
KX_CAMERA_API int kx_camera_set_is_led_on(void* camera, int is_on);
/* Two names of one fixed answer: every camera of the family has the LED,
 * both write 1 and send nothing. kx_camera_get_is_led_supported ignores its
 * camera argument (it answers 1 for any handle, even null). */
KX_CAMERA_API int kx_camera_is_led_supported(void* camera, int* supported);
KX_CAMERA_API int kx_camera_get_is_led_supported(void* camera, int* supported);
/* EEP, with the "eep" feature only (else 1002): a kx_camera_eep_status (get:
 * 1002 for a state the camera names that has no value here); set: non-zero
 * turns it on. */
KX_CAMERA_API int kx_camera_get_eep_status(void* camera, int* status);
KX_CAMERA_API int kx_camera_set_is_eep_enabled(void* camera, int enabled);
KX_CAMERA_API int kx_camera_get_is_eep_supported(void* camera, int* supported);
/* Hot-pixel correction: 1 on, 0 off; its threshold in pixel values, set: at least 0 (else 1003). */
KX_CAMERA_API int kx_camera_get_is_hot_pixel_correction_enabled(void* camera, int* enabled);
KX_CAMERA_API int kx_camera_set_is_hot_pixel_correction_enabled(void* camera, int enabled);
KX_CAMERA_API int kx_camera_get_hot_pixel_correction_threshold(void* camera, int* threshold);
KX_CAMERA_API int kx_camera_set_hot_pixel_correction_threshold(void* camera, int threshold);
KX_CAMERA_API int kx_camera_get_hot_pixel_correction_threshold_range(void* camera, int* min, int* max);

/* Gain and black level */
/* Gain in the camera's gain steps, with the "gain" feature only (else 1002);
 * set: at least 0 (else 1003). */
KX_CAMERA_API int kx_camera_get_gain(void* camera, int* gain);
KX_CAMERA_API int kx_camera_set_gain(void* camera, int gain);
/* Without the "gain" feature: 0 and 0, status 0. */
KX_CAMERA_API int kx_camera_get_gain_range(void* camera, int* min, int* max);
/* Black level (offset added to every pixel) in pixel values, with the
 * "blklvl" feature only (else 1002); set: at least 0 (else 1003). */
KX_CAMERA_API int kx_camera_get_black_level(void* camera, int* black_level);
KX_CAMERA_API int kx_camera_set_black_level(void* camera, int black_level);
/* Answers 0 only when both bounds were read and written. */
KX_CAMERA_API int kx_camera_get_black_level_range(void* camera, int* min, int* max);

/* Interface and hardware options */
/* A kx_camera_usb_port_type; 1002 when the bus speed is unknown. */
KX_CAMERA_API int kx_camera_get_usb_port_type(void* camera, int* usb_port_type);
/* Fixed answers, nothing is sent: KX_CAMERA_COMMUNICATION_USB; no cooling, NIR boost or taps (0). */
KX_CAMERA_API int kx_camera_get_communication_interface(void* camera, int* communication_interface);
KX_CAMERA_API int kx_camera_get_is_cooling_supported(void* camera, int* supported);
KX_CAMERA_API int kx_camera_get_is_nir_boost_supported(void* camera, int* supported);
KX_CAMERA_API int kx_camera_get_is_taps_supported(void* camera, int* supported);

/* Colour and polarisation */
/* A kx_camera_sensor_type; a camera without the "color" feature is MONOCHROME. */
KX_CAMERA_API int kx_camera_get_camera_sensor_type(void* camera, int* sensor_type);
/* A kx_camera_polar_phase, with the "polar_phase" feature only (else 1002). */
KX_CAMERA_API int kx_camera_get_polar_phase(void* camera, int* polar_phase);
/* A kx_camera_color_filter_phase; 1002 for a phase the camera names that has no value here. */
KX_CAMERA_API int kx_camera_get_color_filter_array_phase(void* camera, int* phase);
/* matrix: room for KX_CAMERA_MATRIX_SIZE floats, filled row-major with as many
 * as the camera gives (3 x 3). The white balance matrix scales the raw colour
 * channels; the colour correction matrix then maps them to the output colour space. */
KX_CAMERA_API int kx_camera_get_default_white_balance_matrix(void* camera, float* matrix);
KX_CAMERA_API int kx_camera_get_color_correction_matrix(void* camera, float* matrix);
/* The colour space the correction matrix delivers, as the camera names it.
 * text: room for KX_CAMERA_COLOR_SPACE_SIZE bytes; a longer text is cut and answers 1. */
KX_CAMERA_API int kx_camera_get_camera_color_correction_matrix_output_color_space(void* camera, char* text);

#ifdef __cplusplus
}
#endif

#endif
