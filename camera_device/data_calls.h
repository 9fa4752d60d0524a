// The device functions of the module's function table: data calls on a
// camera (Device_data_names) and module-level data calls.
#pragma once

namespace camera_device {

int get_data(void* camera, const char* name, void* out, int size);
int set_data(void* camera, const char* name, void* value, int size);
int get_module_data(const char* name, void* out, int size);
int set_module_data(const char* name, void* value, int size);

}  // namespace camera_device
