/* C face of the simulated camera, for test programs in any language and for
 * users' own CI: create cameras from a plain configuration, plug them onto the
 * simulated USB bus (which becomes the USB transport's driver for the
 * process), pull them out and plug them back, read the commands they
 * received, and inject faults. Calls answer 1 for success and 0 for failure
 * unless said otherwise. Thread-safe. */
#ifndef KX_SIM_CAMERA_H
#define KX_SIM_CAMERA_H

#include "kx_export.h"
#include "sim/camera/kx_sim_camera_config.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct kx_sim_camera kx_sim_camera;

/* How kx_sim_camera_damage_next_frame damages a frame. */
enum {
    KX_SIM_DAMAGE_PREFIX = 1,  /* the first unit lacks the frame prefix */
    KX_SIM_DAMAGE_MAGIC = 2,   /* the metadata block does not start with "ORU" */
    KX_SIM_DAMAGE_END_TAG = 3  /* the metadata block has no ENDT */
};

/* A 2048 x 2048 16-bit monochrome camera on USB 3.0, streaming as fast as the
 * reader takes frames; given a frame rate, it buffers 4 frames on board. */
KX_EXPORT void kx_sim_camera_default_config(kx_sim_camera_config* config);

/* A camera not yet plugged in; null for a configuration it cannot be made
 * from (the reason is copied into reason, NUL-terminated within reason_size,
 * when given). Attaches the simulated bus to the USB transport.
 * Device ids: the SDK tells cameras apart by their id, so a configuration that
 * keeps the default id "SIM0001" gives the camera the first of "SIM0001",
 * "SIM0002", ... that no other live camera (created and not yet destroyed)
 * has; cameras made from the default configuration, differing only in their
 * serial numbers, are thus distinct cameras. An id set in the configuration
 * is used as given: two live cameras given one id are taken for one camera. */
KX_EXPORT kx_sim_camera* kx_sim_camera_create(const kx_sim_camera_config* config, char* reason, int reason_size);
/* Unplugs the camera and releases it. */
KX_EXPORT void kx_sim_camera_destroy(kx_sim_camera* camera);

/* Plugs the camera in, or back in under the same device path; the hot-plug
 * monitor reports the arrival. 0 when it is plugged in already. */
KX_EXPORT int kx_sim_camera_plug(kx_sim_camera* camera);
/* Pulls the camera out: its transfers fail and the hot-plug monitor reports
 * the departure. 0 when it is not plugged in. */
KX_EXPORT int kx_sim_camera_unplug(kx_sim_camera* camera);
/* The camera's device interface path, once plugged in (NUL-terminated within size). */
KX_EXPORT int kx_sim_camera_path(kx_sim_camera* camera, char* buffer, int size);

/* Frames a camera with a frame rate dropped since creation because its
 * on-board buffer was full (the reader fell behind); -1 for no camera. */
KX_EXPORT long long kx_sim_camera_dropped_frames(kx_sim_camera* camera);
/* Frames the camera has sent to their last unit since creation (a truncated
 * one is not counted; one with a cut unit is); -1 for no camera. */
KX_EXPORT long long kx_sim_camera_frames_sent(kx_sim_camera* camera);

/* Replies to commands that have reached the host (a request of its took
 * them) since the camera was first plugged in; -1 for no camera. */
KX_EXPORT int kx_sim_camera_replies_taken(kx_sim_camera* camera);
/* Commands received since creation, oldest first. command_at copies one
 * (NUL-terminated within size) and answers its length, -1 for no such command. */
KX_EXPORT int kx_sim_camera_command_count(kx_sim_camera* camera);
KX_EXPORT int kx_sim_camera_command_at(kx_sim_camera* camera, int index, char* buffer, int size);

/* Faults. The next times commands whose first word is word are answered with reply. */
KX_EXPORT int kx_sim_camera_fail_command(kx_sim_camera* camera, const char* word, const char* reply, int times);
/* The next times commands whose first word is word take effect but go unanswered;
 * their replies, and those of every command after them (the camera answers in
 * order), are kept back until send_withheld_replies sends them, late, in order;
 * an unplug drops them. */
KX_EXPORT int kx_sim_camera_withhold_reply(kx_sim_camera* camera, const char* word, int times);
KX_EXPORT int kx_sim_camera_send_withheld_replies(kx_sim_camera* camera);
/* The next times commands whose first word is word are received, neither acted upon nor answered. */
KX_EXPORT int kx_sim_camera_ignore_command(kx_sim_camera* camera, const char* word, int times);
/* The next times commands whose first word is word are answered as usual. The
 * faults of one word apply in the order they were injected: a fault injected
 * after this one reaches the command after them. */
KX_EXPORT int kx_sim_camera_pass_command(kx_sim_camera* camera, const char* word, int times);
/* Non-zero: the stream sends nothing until called again with 0. */
KX_EXPORT int kx_sim_camera_stall_stream(kx_sim_camera* camera, int stalled);
/* Non-zero: the camera takes no command transfer submitted from now on (a
 * stalled command endpoint): each stays pending until it is cancelled or the
 * camera is unplugged. 0 takes them again. 0 when the camera was never plugged in. */
KX_EXPORT int kx_sim_camera_refuse_commands(kx_sim_camera* camera, int refused);
/* Non-zero: a DATA request submitted from now on waits inside its submission
 * (as a transport thread starved of the processor would) until called again
 * with 0 or the camera is destroyed. 0 when the camera was never plugged in. */
KX_EXPORT int kx_sim_camera_block_data_requests(kx_sim_camera* camera, int blocked);
/* As kx_sim_camera_block_data_requests(camera, 1), lifted by itself once
 * milliseconds (at least 1) have passed: a transport thread held up that long. */
KX_EXPORT int kx_sim_camera_block_data_requests_for(kx_sim_camera* camera, int milliseconds);
/* DATA request submissions waiting at that block now; -1 for no camera. */
KX_EXPORT int kx_sim_camera_blocked_data_requests(kx_sim_camera* camera);
/* DATA requests the camera holds now, waiting for data to fill them; -1 for no camera. */
KX_EXPORT int kx_sim_camera_pending_data_requests(kx_sim_camera* camera);
/* The next frame goes out damaged (KX_SIM_DAMAGE_*). */
KX_EXPORT int kx_sim_camera_damage_next_frame(kx_sim_camera* camera, int damage);
/* The next frame goes out with only its first units units; the following frame starts at once. */
KX_EXPORT int kx_sim_camera_truncate_next_frame(kx_sim_camera* camera, int units);
/* The camera leaves the bus when its next frame reaches unit unit (an unplug in the middle of a frame). */
KX_EXPORT int kx_sim_camera_unplug_in_next_frame(kx_sim_camera* camera, int unit);
/* Unit unit (0: the first) of the next frame goes out as a transfer the camera
 * ends short, after bytes bytes (1 to 16383); the units after it go out whole. */
KX_EXPORT int kx_sim_camera_cut_unit_in_next_frame(kx_sim_camera* camera, int unit, int bytes);
/* The next "stop" of an armed camera is answered at once, but frames more frames
 * of the stopped run, counting on from its last, are still in transit: they go
 * out after it, one every milliseconds_apart (the first one that long after
 * the stop), before any frame of the next "arm". */
KX_EXPORT int kx_sim_camera_keep_in_transit_at_next_stop(kx_sim_camera* camera, int frames, int milliseconds_apart);
/* The next "arm" counts its frames from first (FCNT first, first + 1, ...,
 * going on from 4294967295 to 0) instead of from 1: a camera whose 32-bit
 * frame counter runs over within the run. */
KX_EXPORT int kx_sim_camera_count_from_at_next_arm(kx_sim_camera* camera, unsigned int first);

#ifdef __cplusplus
}
#endif

#endif
