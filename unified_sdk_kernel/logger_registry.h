// The kernel's registry of logger records, keyed by the addresses of the two
// texts a binder passes (never by their contents).
#pragma once

#include "unified_sdk_kernel/logger_record.h"

namespace kernel {

// The record registered for the pair, registering a new one when absent; never null.
// Thread-safe.
kx::Logger_record* acquire_logger(const char* module_id, const char* group_id);

// Destroys the record registered for the pair, if any. Thread-safe.
void release_logger(const char* module_id, const char* group_id);

}  // namespace kernel
