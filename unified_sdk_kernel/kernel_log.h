// The kernel's own log lines, written through its registered logger record.
#pragma once

#include "unified_sdk_kernel/logger_record.h"

namespace kernel {

// Writes one line as the module "KEXON_UNIFIED_SDK_KERNEL"; source is the
// kernel source the line belongs to ("kernel", "kernel_mem", ...).
void log(int level, const char* source, int line, const char* function_name, const char* format, ...)
    KX_PRINTF_FORMAT(5, 6);

// Releases the kernel's own record; a later line registers it again.
void release_own_logger();

}  // namespace kernel
