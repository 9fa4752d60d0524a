/* A device module for the camera API's tests: it answers under the camera
 * module's name, replies to commands from a table the test writes, records
 * every command, fills frame slots on request and reports hot-plug events.
 * It is installed only in the test's own module directory. */
#ifndef KX_SCRIPTED_DEVICE_H
#define KX_SCRIPTED_DEVICE_H

#include "kx_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets every device, reply, command and event. */
KX_EXPORT void scripted_reset(void);
/* A device that "get_device_ids" lists (in the order added) and "create" opens. */
KX_EXPORT void scripted_add_device(const char* device_id);
KX_EXPORT void scripted_remove_device(const char* device_id);
/* The reply to one exact command text on every device. Unlisted set commands
 * (texts with a blank, "arm", "stop", "start", "nvfbms cy") answer "Success",
 * other unlisted texts "Command not found". */
KX_EXPORT void scripted_set_reply(const char* command, const char* reply);
/* The reply to a command on one device only. */
KX_EXPORT void scripted_set_device_reply(const char* device_id, const char* command, const char* reply);
/* The command texts a device received, one per line, oldest first; 0, or 1 when cut. */
KX_EXPORT int scripted_commands(const char* device_id, char* buffer, int size);
KX_EXPORT void scripted_clear_commands(const char* device_id);
/* Devices open now. */
KX_EXPORT int scripted_open_devices(void);
/* Writes a frame (tag block with FCNT and IOFF, then width x height pixels of
 * the value first + i) into the armed device's next slot and makes it ready.
 * 0; 1 when the device is not armed. */
KX_EXPORT int scripted_push_frame(const char* device_id, unsigned frame_count, unsigned short first);
/* Makes a slot ready whose bytes are given as they are (no tag block added). */
KX_EXPORT int scripted_push_raw_frame(const char* device_id, const void* bytes, int size);
/* Reports an arrival (kind 1) or removal (kind 0) to "connect_disconnect". */
KX_EXPORT void scripted_hotplug(int kind, const char* device_id);
/* Makes every "image_wait_per_frame" and "image_poll" answer this status. */
KX_EXPORT void scripted_fail_frame_waits(int status);
/* How often "image_wait_per_frame" was called on a device; the calls inside it
 * now; the frames ready on it and not yet taken. */
KX_EXPORT int scripted_frame_waits(const char* device_id);
KX_EXPORT int scripted_frame_waiters(const char* device_id);
KX_EXPORT int scripted_ready_frames(const char* device_id);
/* The calls inside "connect_disconnect" now, the events reported and not yet
 * taken, and the "connect_disconnect_release" calls since the reset. */
KX_EXPORT int scripted_hotplug_listeners(void);
KX_EXPORT int scripted_hotplug_pending(void);
KX_EXPORT int scripted_hotplug_releases(void);

#ifdef __cplusplus
}
#endif

#endif
