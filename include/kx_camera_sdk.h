/* The camera C API (kexon_oru_camera_sdk): find cameras by serial number, open
 * them, read and set their parameters, arm them and receive frames by callback
 * or by polling.
 *
 * Every function answers an int status: 0 for success, a kx_unified_error_code
 * (1-16) passed on from the device layers, or a kx_camera_error_code. After a
 * failure kx_camera_get_last_error() gives the calling thread's error text.
 * A command the camera does not answer within 2 seconds fails with 13
 * ("error - Communication failure"; a reply that comes later is discarded),
 * one to a camera that has left the bus with 14 ("error - Device disconnected").
 * A camera handle is the pointer kx_camera_open_camera() gives; after
 * kx_camera_close_camera() or kx_camera_close_sdk() it answers 1003, and it is
 * never given out again. Both closes wait for the calls other threads are
 * making on what they close; calls made meanwhile answer 1003 (on a camera) or
 * 1 (discovery and open). */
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
    KX_CAMERA_UNSUPPORTED = 1002,         /* "error - Unsupported" */
    KX_CAMERA_INVALID_PARAMETER = 1003,   /* "error - Invalid parameter" */
    KX_CAMERA_INVALID_OPERATION = 1004,   /* "error - Invalid operation" */
    KX_CAMERA_FIRMWARE_COMMAND = 1005     /* "error - Firmware command": the camera answered with an error text */
};

/* String getters answer 1 when the text was cut to fit the caller's buffer. */
enum { KX_CAMERA_TEXT_TRUNCATED = 1 };

/* USB port type: kx_camera_get_usb_port_type and the connect callback (which reports UNKNOWN too). */
enum kx_camera_usb_port_type {
    KX_CAMERA_USB_1_0 = 0,
    KX_CAMERA_USB_2_0 = 1,
    KX_CAMERA_USB_3_0 = 2,
    KX_CAMERA_USB_UNKNOWN = 3
};

enum kx_camera_operation_mode {
    KX_CAMERA_OPERATION_MODE_SOFTWARE_TRIGGERED = 0, /* "hwtrig none" */
    KX_CAMERA_OPERATION_MODE_HARDWARE_TRIGGERED = 1, /* "hwtrig std" */
    KX_CAMERA_OPERATION_MODE_BULB = 2                /* "hwtrig bulb" */
};

enum kx_camera_trigger_polarity {
    KX_CAMERA_TRIGGER_POLARITY_ACTIVE_HIGH = 0, /* "hi" */
    KX_CAMERA_TRIGGER_POLARITY_ACTIVE_LOW = 1   /* "lo" */
};

/* Data rates the camera may offer; 2 and 3 map to "fps" 30 and 50. */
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

enum kx_camera_polar_phase { KX_CAMERA_POLAR_0 = 0, KX_CAMERA_POLAR_45 = 1, KX_CAMERA_POLAR_90 = 2, KX_CAMERA_POLAR_135 = 3 };

enum kx_camera_color_filter_phase {
    KX_CAMERA_CFA_RED = 0,
    KX_CAMERA_CFA_BLUE = 1,
    KX_CAMERA_CFA_GREEN_LEFT_OF_RED = 2,
    KX_CAMERA_CFA_GREEN_LEFT_OF_BLUE = 3
};

/* Bounds of the outputs that take no size: a matrix is at most 9 floats (3 x 3,
 * row-major); the output colour space text, NUL included, at most 256 bytes. */
enum { KX_CAMERA_MATRIX_SIZE = 9, KX_CAMERA_COLOR_SPACE_SIZE = 256 };

/* Called on the SDK's hot-plug thread when a camera arrives. */
typedef void (*kx_camera_connect_callback)(const char* serial_number, int usb_port_type, void* context);
/* Called on the SDK's hot-plug thread when a camera leaves. */
typedef void (*kx_camera_disconnect_callback)(const char* serial_number, void* context);
/* Called on the camera's acquisition thread for every frame, serialised across
 * all cameras. image: width x height 16-bit pixels; metadata: the frame's tag
 * block of metadata_size bytes. The pointers are valid until the callback
 * returns. The callback may call the API, disarm and close included. */
typedef void (*kx_camera_frame_available_callback)(void* camera, unsigned short* image, int frame_count,
                                                   unsigned char* metadata, int metadata_size, void* context);

/* SDK */
KX_CAMERA_API int kx_camera_open_sdk(void);
/* Disarms and closes every camera still open, stops the hot-plug thread. */
KX_CAMERA_API int kx_camera_close_sdk(void);
/* The calling thread's last error text: "" before its first call, "no error" after a success. */
KX_CAMERA_API const char* kx_camera_get_last_error(void);
/* Sends a command text and copies the camera's reply (at most response_size bytes). */
KX_CAMERA_API int _internal_command(void* camera, const char* command, char* response, int response_size);

/* Discovery, open and close, hot-plug */
/* Space-separated serial numbers of the attached cameras; 1001 when they do not fit in size bytes. */
KX_CAMERA_API int kx_camera_discover_available_cameras(char* serial_numbers, int size);
KX_CAMERA_API int kx_camera_open_camera(const char* serial_number, void** camera);
/* Disarms first when armed. */
KX_CAMERA_API int kx_camera_close_camera(void* camera);
KX_CAMERA_API int kx_camera_set_camera_connect_callback(kx_camera_connect_callback callback, void* context);
KX_CAMERA_API int kx_camera_set_camera_disconnect_callback(kx_camera_disconnect_callback callback, void* context);

/* Arming and frames */
/* Allocates (2 x width x height + 16384) bytes per frame; 1003 when that exceeds 2^31 - 1 bytes in all. */
KX_CAMERA_API int kx_camera_arm(void* camera, int number_of_frames);
KX_CAMERA_API int kx_camera_disarm(void* camera);
KX_CAMERA_API int kx_camera_issue_software_trigger(void* camera);
KX_CAMERA_API int kx_camera_get_is_armed(void* camera, int* is_armed);
/* Without a frame-available callback only (else 1004); a null image when no frame came in the poll time-out. */
KX_CAMERA_API int kx_camera_get_pending_frame_or_null(void* camera, unsigned short** image, int* frame_count,
                                                      unsigned char** metadata, int* metadata_size);
/* Only while disarmed (else 1004). */
KX_CAMERA_API int kx_camera_set_frame_available_callback(void* camera, kx_camera_frame_available_callback callback,
                                                         void* context);
KX_CAMERA_API int kx_camera_get_frame_available_callback(void* camera, kx_camera_frame_available_callback* callback);
KX_CAMERA_API int kx_camera_get_image_poll_timeout(void* camera, int* milliseconds);
KX_CAMERA_API int kx_camera_set_image_poll_timeout(void* camera, int milliseconds);
/* Image size used by the following arms in place of asking the camera; both at
 * least 1. Frames are cut by the camera's own image size: an arm whose
 * overrides differ from it answers 1003. */
KX_CAMERA_API int _set_image_size_overrides(void* camera, int width, int height);

/* Identity */
KX_CAMERA_API int kx_camera_get_measured_frame_rate(void* camera, double* frames_per_second);
KX_CAMERA_API int kx_camera_get_model(void* camera, char* buffer, int size);
KX_CAMERA_API int kx_camera_get_name(void* camera, char* buffer, int size);
KX_CAMERA_API int kx_camera_get_serial_number(void* camera, char* buffer, int size);
KX_CAMERA_API int kx_camera_get_firmware_version(void* camera, char* buffer, int size);
KX_CAMERA_API int kx_camera_set_name(void* camera, const char* name);
KX_CAMERA_API int kx_camera_get_model_string_length_range(void* camera, int* min, int* max);
KX_CAMERA_API int kx_camera_get_name_string_length_range(void* camera, int* min, int* max);
KX_CAMERA_API int kx_camera_get_serial_number_string_length_range(void* camera, int* min, int* max);

/* Exposure and timing */
KX_CAMERA_API int kx_camera_get_exposure_time(void* camera, long long* exposure);
KX_CAMERA_API int kx_camera_set_exposure_time(void* camera, long long exposure);
KX_CAMERA_API int kx_camera_get_exposure_time_range(void* camera, long long* min, long long* max);
KX_CAMERA_API int kx_camera_get_frame_time(void* camera, int* frame_time);
KX_CAMERA_API int kx_camera_get_sensor_readout_time(void* camera, int* readout_time);

/* Geometry */
KX_CAMERA_API int kx_camera_get_image_width(void* camera, int* width);
KX_CAMERA_API int kx_camera_get_image_height(void* camera, int* height);
KX_CAMERA_API int kx_camera_get_image_width_range(void* camera, int* min, int* max);
KX_CAMERA_API int kx_camera_get_image_height_range(void* camera, int* min, int* max);
KX_CAMERA_API int kx_camera_get_sensor_width(void* camera, int* width);
KX_CAMERA_API int kx_camera_get_sensor_height(void* camera, int* height);
KX_CAMERA_API int kx_camera_get_sensor_pixel_size_bytes(void* camera, int* bytes);
/* Micrometres. */
KX_CAMERA_API int kx_camera_get_sensor_pixel_width(void* camera, double* width);
KX_CAMERA_API int kx_camera_get_sensor_pixel_height(void* camera, double* height);
KX_CAMERA_API int kx_camera_get_bit_depth(void* camera, int* bit_depth);
KX_CAMERA_API int kx_camera_get_roi(void* camera, int* upper_left_x, int* upper_left_y, int* lower_right_x,
                                    int* lower_right_y);
KX_CAMERA_API int kx_camera_set_roi(void* camera, int upper_left_x, int upper_left_y, int lower_right_x,
                                    int lower_right_y);
KX_CAMERA_API int kx_camera_get_roi_range(void* camera, int* upper_left_x_min, int* upper_left_y_min,
                                          int* lower_right_x_min, int* lower_right_y_min, int* upper_left_x_max,
                                          int* upper_left_y_max, int* lower_right_x_max, int* lower_right_y_max);
KX_CAMERA_API int kx_camera_get_binx(void* camera, int* binx);
KX_CAMERA_API int kx_camera_set_binx(void* camera, int binx);
KX_CAMERA_API int kx_camera_get_binx_range(void* camera, int* min, int* max);
KX_CAMERA_API int kx_camera_get_biny(void* camera, int* biny);
KX_CAMERA_API int kx_camera_set_biny(void* camera, int biny);
KX_CAMERA_API int kx_camera_get_biny_range(void* camera, int* min, int* max);

/* Triggering */
KX_CAMERA_API int kx_camera_get_frames_per_trigger_zero_for_unlimited(void* camera, int* frames);
KX_CAMERA_API int kx_camera_set_frames_per_trigger_zero_for_unlimited(void* camera, unsigned int frames);
KX_CAMERA_API int kx_camera_get_frames_per_trigger_range(void* camera, unsigned int* min, unsigned int* max);
KX_CAMERA_API int kx_camera_get_is_operation_mode_supported(void* camera, int mode, int* supported);
KX_CAMERA_API int kx_camera_get_operation_mode(void* camera, int* mode);
KX_CAMERA_API int kx_camera_set_operation_mode(void* camera, int mode);
KX_CAMERA_API int kx_camera_get_trigger_polarity(void* camera, int* polarity);
KX_CAMERA_API int kx_camera_set_trigger_polarity(void* camera, int polarity);

/* Data rate, LED, EEP, hot pixels */
KX_CAMERA_API int kx_camera_get_data_rate(void* camera, int* data_rate);
KX_CAMERA_API int kx_camera_set_data_rate(void* camera, int data_rate);
KX_CAMERA_API int kx_camera_get_is_data_rate_supported(void* camera, int data_rate, int* supported);
KX_CAMERA_API int kx_camera_get_is_led_on(void* camera, int* is_on);
KX_CAMERA_API int kx_camera_set_is_led_on(void* camera, int is_on);
KX_CAMERA_API int kx_camera_is_led_supported(void* camera, int* supported);
KX_CAMERA_API int kx_camera_get_is_led_supported(void* camera, int* supported);
KX_CAMERA_API int kx_camera_get_eep_status(void* camera, int* status);
KX_CAMERA_API int kx_camera_set_is_eep_enabled(void* camera, int enabled);
KX_CAMERA_API int kx_camera_get_is_eep_supported(void* camera, int* supported);
KX_CAMERA_API int kx_camera_get_is_hot_pixel_correction_enabled(void* camera, int* enabled);
KX_CAMERA_API int kx_camera_set_is_hot_pixel_correction_enabled(void* camera, int enabled);
KX_CAMERA_API int kx_camera_get_hot_pixel_correction_threshold(void* camera, int* threshold);
KX_CAMERA_API int kx_camera_set_hot_pixel_correction_threshold(void* camera, int threshold);
KX_CAMERA_API int kx_camera_get_hot_pixel_correction_threshold_range(void* camera, int* min, int* max);

/* Gain and black level */
KX_CAMERA_API int kx_camera_get_gain(void* camera, int* gain);
KX_CAMERA_API int kx_camera_set_gain(void* camera, int gain);
/* Without gain support: 0 and 0, status 0. */
KX_CAMERA_API int kx_camera_get_gain_range(void* camera, int* min, int* max);
KX_CAMERA_API int kx_camera_get_black_level(void* camera, int* black_level);
KX_CAMERA_API int kx_camera_set_black_level(void* camera, int black_level);
KX_CAMERA_API int kx_camera_get_black_level_range(void* camera, int* min, int* max);

/* Interface and hardware options */
KX_CAMERA_API int kx_camera_get_usb_port_type(void* camera, int* usb_port_type);
KX_CAMERA_API int kx_camera_get_communication_interface(void* camera, int* communication_interface);
KX_CAMERA_API int kx_camera_get_is_cooling_supported(void* camera, int* supported);
KX_CAMERA_API int kx_camera_get_is_nir_boost_supported(void* camera, int* supported);
KX_CAMERA_API int kx_camera_get_is_taps_supported(void* camera, int* supported);

/* Colour and polarisation */
KX_CAMERA_API int kx_camera_get_camera_sensor_type(void* camera, int* sensor_type);
KX_CAMERA_API int kx_camera_get_polar_phase(void* camera, int* polar_phase);
KX_CAMERA_API int kx_camera_get_color_filter_array_phase(void* camera, int* phase);
/* matrix: room for KX_CAMERA_MATRIX_SIZE floats. */
KX_CAMERA_API int kx_camera_get_default_white_balance_matrix(void* camera, float* matrix);
KX_CAMERA_API int kx_camera_get_color_correction_matrix(void* camera, float* matrix);
/* text: room for KX_CAMERA_COLOR_SPACE_SIZE bytes; a longer text is cut and answers 1. */
KX_CAMERA_API int kx_camera_get_camera_color_correction_matrix_output_color_space(void* camera, char* text);

#ifdef __cplusplus
}
#endif

#endif
