/* C face of the simulated legacy camera, for tests in any language and for the
 * demo: make cameras from a plain configuration, each seen by one of the
 * camera-interface libraries (oru_framegrabber, oru_ethernet, oru_usb), plug
 * and unplug them, look at what they received, and inject faults. Calls
 * answer 1 for success and 0 for failure unless said otherwise. Thread-safe.
 *
 * The camera keeps a register table of 89 entries, answers the register and
 * text datagrams, keeps tap-balance tables in flash pages ("tb" commands) and
 * sends images in its readout layout (tap-interleaved for 2 and 4 taps,
 * 12-bit packed on Ethernet with more than one tap). */
#ifndef KX_SIM_LEGACY_CAMERA_H
#define KX_SIM_LEGACY_CAMERA_H

#include "kx_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The library that sees a camera, by its interface type. */
enum {
    KX_SIM_LEGACY_FRAMEGRABBER = 3, /* oru_framegrabber: Camera Link frame grabber */
    KX_SIM_LEGACY_ETHERNET = 4,     /* oru_ethernet: GigE */
    KX_SIM_LEGACY_USB = 5           /* oru_usb */
};

/* Image content. */
enum {
    /* sensor pixel (x, y) of frame f: (y * sensor width + x + f) mod 2^bit depth */
    KX_SIM_LEGACY_PATTERN_RAMP = 0,
    /* every site of the Bayer mosaic holds its colour's level plus f, mod 2^bit depth */
    KX_SIM_LEGACY_PATTERN_BAYER_LEVELS = 1
};

enum { KX_SIM_LEGACY_TEXT_SIZE = 32, KX_SIM_LEGACY_LONG_TEXT_SIZE = 64, KX_SIM_LEGACY_COEFFICIENT_SIZE = 5 };

typedef struct kx_sim_legacy_camera_config {
    int interface_type;                                /* KX_SIM_LEGACY_* library */
    char model[KX_SIM_LEGACY_TEXT_SIZE];               /* HW_MODEL */
    char serial_number[KX_SIM_LEGACY_TEXT_SIZE];       /* SERIAL_NUMBER, as the camera keeps it (braces too) */
    char name[KX_SIM_LEGACY_TEXT_SIZE];                /* "name" and CAMERA_NAME at power-up */
    char firmware_version[KX_SIM_LEGACY_TEXT_SIZE];    /* FW_VERSION */
    char revision[KX_SIM_LEGACY_COEFFICIENT_SIZE];     /* register 46: at most 4 characters, such as "2.1" */
    unsigned fpga_version;                             /* "FPGA:" of the "info" reply; 0 leaves that line out */
    char port_type[KX_SIM_LEGACY_LONG_TEXT_SIZE];      /* "get_camera_port_type", such as "USB 3.0" */
    char address[3][KX_SIM_LEGACY_LONG_TEXT_SIZE];     /* "get_camera_address_str" kinds 0 to 2 */
    int sensor_width;                                  /* pixels; even with 2 or 4 taps */
    int sensor_height;                                 /* lines; a multiple of 4 with 4 taps */
    int bit_depth;                                     /* 8 to 16; at most 12 on Ethernet with 2 or 4 taps */
    int taps;                                          /* 1, 2 or 4: the sensor's outputs */
    /* Colour: 0 monochrome (the colour registers answer BAD INDEX), 1 to 4
     * the Bayer phase of sensor pixel (0, 0) (CFA_PHASE). */
    int cfa_phase;
    char cfa_type[KX_SIM_LEGACY_TEXT_SIZE];            /* CFA_TYPE */
    char ir_filter[KX_SIM_LEGACY_COEFFICIENT_SIZE];    /* IR_FILTER: at most 4 characters */
    char output_color_space[KX_SIM_LEGACY_TEXT_SIZE];  /* CCM_OUTPUT_COLOR_SPACE: "CCIR 709" or "XYZ" */
    /* CCM_1_1 .. CCM_3_3 and DWB_1_1 .. DWB_3_3, row-major, each a decimal text of at most 4 characters */
    char color_correction_matrix[9][KX_SIM_LEGACY_COEFFICIENT_SIZE];
    char white_balance_matrix[9][KX_SIM_LEGACY_COEFFICIENT_SIZE];
    int pattern;                                       /* KX_SIM_LEGACY_PATTERN_* */
    int bayer_levels[3];                               /* blue, green, red levels of the Bayer pattern */
    double frame_rate;                                 /* free-running images per second; 0: as fast as they are read */
    int calc_delay_ms;                                 /* CALC_STATE reads 1 this long after a calculation is asked */
    int flash_page_size;                               /* bytes of one flash page, at least 64 */
    int flash_pages;
    /* Rows of each factory tap-balance table (4 to 1000) for 2 and 4 taps: mV
     * evenly from 0 to 2000, every gain 1.0. 0: the flash is erased. */
    int tap_table_rows;
} kx_sim_legacy_camera_config;

typedef struct kx_sim_legacy_camera kx_sim_legacy_camera;

/* A 640 x 480 14-bit single-tap monochrome camera for the given library,
 * model "M613", free-running as fast as images are read, flash of 16 pages
 * of 1024 bytes. */
KX_EXPORT void kx_sim_legacy_camera_default_config(kx_sim_legacy_camera_config* config, int interface_type);

/* A camera not yet plugged in; null for a configuration it cannot be made
 * from (the reason is copied into reason, NUL-terminated within reason_size,
 * when given). Each camera takes the next port of its library. */
KX_EXPORT kx_sim_legacy_camera* kx_sim_legacy_camera_create(const kx_sim_legacy_camera_config* config,
                                                              char* reason, int reason_size);
/* Unplugs the camera and releases it. */
KX_EXPORT void kx_sim_legacy_camera_destroy(kx_sim_legacy_camera* camera);

/* Plugging powers the camera up (registers and text settings at their
 * defaults, the flash as it was) and the library's listeners hear of it on
 * the simulator's event thread; unplugging cuts every exchange and image.
 * 0 when the camera is already in that state. */
KX_EXPORT int kx_sim_legacy_camera_plug(kx_sim_legacy_camera* camera);
KX_EXPORT int kx_sim_legacy_camera_unplug(kx_sim_legacy_camera* camera);
/* The camera's port within its library (creation order), -1 for null. */
KX_EXPORT int kx_sim_legacy_camera_port(kx_sim_legacy_camera* camera);

/* Makes the library answer "get_num_cameras" with count (such as -1)
 * instead of its plugged cameras; forced 0 ends that. */
KX_EXPORT int kx_sim_legacy_force_camera_count(int interface_type, int forced, int count);

/* The camera's own view of a register (values; the first four bytes of a text). */
KX_EXPORT int kx_sim_legacy_camera_register(kx_sim_legacy_camera* camera, int index, unsigned* value);
/* Changes a value register as the camera itself would (such as the sensor temperature). */
KX_EXPORT int kx_sim_legacy_camera_set_register(kx_sim_legacy_camera* camera, int index, unsigned value);

/* Datagrams received since creation, oldest first, as text: "GET <index>",
 * "SET <index> <value>", "SET <index> bytes <n>", "ATTR <index>",
 * "CMD <code> <index>", a text command as it came (line end included),
 * "DATAGRAM <id>" for any other id. request_at copies one (NUL-terminated
 * within size) and answers its length, -1 for no such request. */
KX_EXPORT int kx_sim_legacy_camera_request_count(kx_sim_legacy_camera* camera);
KX_EXPORT int kx_sim_legacy_camera_request_at(kx_sim_legacy_camera* camera, int index, char* buffer, int size);

/* Reply faults, each for the next times datagrams of the given id (0
 * register, 9 text, -1 any) that the camera answers. Faults queue in the
 * order injected. Reply bytes stay on the link, in order, until read: a
 * late, oversized or delayed reply reaches whoever reads next. */
enum {
    KX_SIM_LEGACY_FAULT_NO_REPLY = 1,     /* nothing comes back */
    KX_SIM_LEGACY_FAULT_EXCEPTION = 2,    /* the exception datagram carries value as its code */
    KX_SIM_LEGACY_FAULT_SHORT_REPLY = 3,  /* the data is 2 bytes shorter than asked (text: cut to 2 bytes) */
    KX_SIM_LEGACY_FAULT_LONG_REPLY = 4,   /* the data fills the whole datagram (text: 4095 bytes) */
    KX_SIM_LEGACY_FAULT_WRONG_ECHO = 5,   /* the reply names another command */
    KX_SIM_LEGACY_FAULT_TRUNCATED = 6,    /* the reply stops half-way through its payload */
    KX_SIM_LEGACY_FAULT_OVERSIZE = 7,     /* the reply announces and sends 256 bytes (text: 4096) */
    KX_SIM_LEGACY_FAULT_DATA_LENGTH = 8,  /* the reply's data length field says 0xFFFF */
    KX_SIM_LEGACY_FAULT_DELAY = 9,        /* the reply comes value milliseconds late */
    KX_SIM_LEGACY_FAULT_LATE = 10         /* the reply comes only when the next datagram arrives, ahead of its reply */
};
KX_EXPORT int kx_sim_legacy_camera_inject_fault(kx_sim_legacy_camera* camera, int datagram_id, int fault,
                                                int value, int times);

/* Non-zero: no image is made until called again with 0. */
KX_EXPORT int kx_sim_legacy_camera_stall_images(kx_sim_legacy_camera* camera, int stalled);
/* The camera leaves the bus once bytes bytes of the next image were read. */
KX_EXPORT int kx_sim_legacy_camera_unplug_in_next_image(kx_sim_legacy_camera* camera, int bytes);
/* A pulse on the hardware trigger input: one image when the camera is armed
 * and waits for hardware triggers ("trig cl on" or "trig a on"). */
KX_EXPORT int kx_sim_legacy_camera_trigger(kx_sim_legacy_camera* camera);
/* Images made since creation, and those dropped because nobody read them in time. */
KX_EXPORT unsigned kx_sim_legacy_camera_images_made(kx_sim_legacy_camera* camera);
KX_EXPORT unsigned kx_sim_legacy_camera_images_dropped(kx_sim_legacy_camera* camera);

/* The flash: bytes at a flash address (page * page size + offset). */
KX_EXPORT int kx_sim_legacy_camera_flash_read(kx_sim_legacy_camera* camera, int address, void* bytes, int count);
KX_EXPORT int kx_sim_legacy_camera_flash_write(kx_sim_legacy_camera* camera, int address, const void* bytes,
                                               int count);
/* Replaces one factory tap-balance table (selection 0: 20 MHz, 1: 40 MHz) and
 * lays the flash out anew: directory with hashes, then both factory tables.
 * mv holds rows values, gains taps columns of rows values (tap 1 first). */
KX_EXPORT int kx_sim_legacy_camera_set_tap_table(kx_sim_legacy_camera* camera, int selection, int rows, int taps,
                                                 const float* mv, const float* gains);

/* Whether the USB status LED is on (1) or off (0); -1 for null. */
KX_EXPORT int kx_sim_legacy_camera_led(kx_sim_legacy_camera* camera);

/* The value a camera of this configuration gives sensor pixel (x, y) in
 * frame frame (frames count 1, 2, ... from each start), before binning. */
KX_EXPORT unsigned kx_sim_legacy_pattern_pixel(const kx_sim_legacy_camera_config* config, unsigned frame,
                                               unsigned x, unsigned y);

#ifdef __cplusplus
}
#endif

#endif
