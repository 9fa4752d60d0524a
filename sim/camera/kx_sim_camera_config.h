/* The configuration of one simulated camera: a plain C record, so that the
 * simulator's C API can take it unchanged. */
#ifndef KX_SIM_CAMERA_CONFIG_H
#define KX_SIM_CAMERA_CONFIG_H

#ifdef __cplusplus
extern "C" {
#endif

/* Optional commands; each one the camera has is a word of its "discover" reply. */
enum {
    KX_SIM_FEATURE_COLOR = 1,
    KX_SIM_FEATURE_EEP = 2,
    KX_SIM_FEATURE_FPS = 4,
    KX_SIM_FEATURE_GAIN = 8,
    KX_SIM_FEATURE_BLKLVL = 16,
    KX_SIM_FEATURE_POLAR_PHASE = 32
};

/* Room of every text field, NUL included. */
enum { KX_SIM_TEXT_SIZE = 64 };

typedef struct kx_sim_camera_config {
    char id[KX_SIM_TEXT_SIZE];               /* "id" */
    char serial_number[KX_SIM_TEXT_SIZE];    /* "sernum" */
    char model[KX_SIM_TEXT_SIZE];            /* "model" */
    char name[KX_SIM_TEXT_SIZE];             /* "name" at power-up */
    char firmware_version[KX_SIM_TEXT_SIZE]; /* "ver" */
    int sensor_width;                        /* pixels, a multiple of 4 */
    int sensor_height;                       /* pixels */
    int bit_depth;                           /* 8 to 16 */
    int packed_12bit;                        /* non-zero: pixels go out 12-bit packed (bit depth 12 only) */
    int pixel_width_nm;
    int pixel_height_nm;
    int sensor_readout_time;                 /* "sensor_readout_time", microseconds */
    double frame_rate;                       /* frames per second; 0: as fast as the reader takes them */
    int onboard_buffer_frames;               /* with a frame rate: frames the camera holds for the reader */
    int bus_speed;                           /* the driver's bus-speed word: 1 USB 1.x, 2 USB 2.0, 4 USB 3.0 */
    unsigned features;                       /* KX_SIM_FEATURE_* */
    char color[KX_SIM_TEXT_SIZE];            /* "color": "none", "none polar" or the filter's name */
    char polar_phase[KX_SIM_TEXT_SIZE];      /* "polar_phase": "0", "45", "90" or "135" */
    /* Colour facts; an empty text makes its command unknown to the camera. */
    char color_filter_phase[KX_SIM_TEXT_SIZE];
    char output_color_space[KX_SIM_TEXT_SIZE];
    float white_balance_matrix[9];           /* "default_white_balance_matrix", row-major */
    float color_correction_matrix[9];        /* "color_correction_matrix", row-major */
} kx_sim_camera_config;

#ifdef __cplusplus
}
#endif

#endif
