// One more export beside the transport's entry points, bound by the camera
// device module: a read that says how much the device sent. A device may end
// a bulk transfer short, and t_dev_read hands out the read length all the
// same; only the count tells the bytes the device sent from those it did not.
#pragma once

#include "kx_export.h"
#include "kx_usb_transport.h"

#include <stdint.h>

enum { T_DEV_READ_FAILED = -1, T_DEV_READ_TIMED_OUT = -2, T_DEV_READ_NOT_ASKED = -3 };

/* Reads as t_dev_read does. Answers the payload bytes the device sent in the
 * transfer read (from the payload's start), T_DEV_READ_TIMED_OUT when a
 * request waited at the device for the whole wait of milliseconds and did not
 * end (an asynchronous channel's next read then takes it), or
 * T_DEV_READ_FAILED. An asynchronous channel answers T_DEV_READ_NOT_ASKED
 * when no request of it was at the device during the wait (all had ended and
 * none was issued again yet): the device was not asked for data, so nothing
 * follows from its silence. */
KX_EXPORT int t_dev_read_counted(t_dev* dev, int channel, int length, void* buffer, uint32_t milliseconds);
