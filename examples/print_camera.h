// What an opened camera tells of itself, printed with the names of the
// enumeration values and the units of the numbers (kx_camera_sdk.h).
#pragma once

// Prints a status that is not 0 with the calling thread's error text; true for 0.
bool ok(int status, const char* what);

// The name of a kx_camera_usb_port_type.
const char* usb_port_name(int port_type);

// Identity, timing, geometry, triggering, switches, gain and, for a colour or
// polarisation sensor, its colour facts.
void print_camera(void* camera);
