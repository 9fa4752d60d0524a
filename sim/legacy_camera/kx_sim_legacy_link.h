/* The cable between a camera-interface library and the simulated legacy
 * cameras it sees: the library lists its cameras, opens a link to one, sends
 * and receives datagram bytes, reads images and hears of plugs and unplugs.
 * Calls answer 1 for success and 0 for failure unless said otherwise.
 * Thread-safe; one link may be used from several threads (datagrams from one
 * thread at a time, images from one thread at a time). */
#ifndef KX_SIM_LEGACY_LINK_H
#define KX_SIM_LEGACY_LINK_H

#include "kx_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct kx_sim_legacy_link kx_sim_legacy_link;

/* The plugged cameras of interface_type: their number, and their ports in
 * order copied into ports up to capacity. */
KX_EXPORT int kx_sim_legacy_link_ports(int interface_type, int* ports, int capacity);
/* 1 and the count when a test forced the library's answer to
 * "get_num_cameras" (kx_sim_legacy_force_camera_count), else 0. */
KX_EXPORT int kx_sim_legacy_link_forced_count(int interface_type, int* count);

/* Texts of the camera on a port, copied NUL-terminated within size. */
enum {
    KX_SIM_LEGACY_TEXT_NAME = 0,
    KX_SIM_LEGACY_TEXT_SERIAL = 1,
    KX_SIM_LEGACY_TEXT_PORT_TYPE = 2,
    KX_SIM_LEGACY_TEXT_ADDRESS = 3 /* + kind 0 to 2 */
};
KX_EXPORT int kx_sim_legacy_link_text(int interface_type, int port, int which, char* buffer, int size);

/* A link to the camera on a port, null when there is none. The link keeps
 * working across unplug and plug (it fails while the camera is out) and keeps
 * the camera alive until it is closed. */
KX_EXPORT kx_sim_legacy_link* kx_sim_legacy_link_open(int interface_type, int port);
KX_EXPORT void kx_sim_legacy_link_close(kx_sim_legacy_link* link);
KX_EXPORT int kx_sim_legacy_link_plugged(kx_sim_legacy_link* link);

/* Datagram bytes: bytes accepted (0 while unplugged); bytes received, at most
 * count, as soon as any arrived within timeout_ms (0 when none did). */
KX_EXPORT unsigned kx_sim_legacy_link_send(kx_sim_legacy_link* link, const void* bytes, unsigned count);
KX_EXPORT unsigned kx_sim_legacy_link_receive(kx_sim_legacy_link* link, void* bytes, unsigned count,
                                              unsigned timeout_ms);

typedef struct kx_sim_legacy_image_info {
    unsigned frame;    /* 1, 2, ... from each start */
    unsigned width;    /* pixels of a line (the sensor width) */
    unsigned height;   /* lines */
    unsigned taps;     /* 1, 2 or 4: the readout layout */
    unsigned packed;   /* 1: two pixels in three bytes, else 16 bits little-endian a pixel */
    unsigned bytes;    /* of the whole image; after a read, the bytes that landed */
} kx_sim_legacy_image_info;

/* Outcomes of the image calls. */
enum {
    KX_SIM_LEGACY_IMAGE_CUT = -2,       /* the camera left the bus part-way through the image */
    KX_SIM_LEGACY_IMAGE_UNPLUGGED = -1, /* the camera is not on the bus */
    KX_SIM_LEGACY_IMAGE_NONE = 0,       /* no image within the time-out */
    KX_SIM_LEGACY_IMAGE_READY = 1       /* an image is ready (wait) or was read whole (read) */
};
/* Waits for the next image and describes it without taking it. A wait ends
 * early (NONE) when kx_sim_legacy_link_interrupt is called for the camera. */
KX_EXPORT int kx_sim_legacy_link_wait_image(kx_sim_legacy_link* link, unsigned timeout_ms,
                                            kx_sim_legacy_image_info* info);
/* Takes the next ready image into buffer (at most size bytes land; an image
 * larger than size is cut to it and still answers READY with info->bytes
 * telling what landed). NONE when no image is ready. */
KX_EXPORT int kx_sim_legacy_link_read_image(kx_sim_legacy_link* link, void* buffer, unsigned size,
                                            kx_sim_legacy_image_info* info);

/* Ends the image waits on this camera's links now. */
KX_EXPORT void kx_sim_legacy_link_interrupt(kx_sim_legacy_link* link);

/* The USB status LED. */
KX_EXPORT int kx_sim_legacy_link_led(kx_sim_legacy_link* link, int* on);
KX_EXPORT int kx_sim_legacy_link_set_led(kx_sim_legacy_link* link, int on);

/* Plug events of one library's cameras: event 1 plugged, 2 unplugged, with
 * the camera's port. Listeners are called on the simulator's event thread,
 * one event at a time, in order. listen answers an id (> 0, 0 on failure);
 * unlisten returns once no call of that listener runs (called from inside a
 * listener, it returns at once and the listener is not called again). */
typedef void (*kx_sim_legacy_listener)(int event, int port, void* context);
KX_EXPORT int kx_sim_legacy_link_listen(int interface_type, kx_sim_legacy_listener listener, void* context);
KX_EXPORT void kx_sim_legacy_link_unlisten(int id);

#ifdef __cplusplus
}
#endif

#endif
