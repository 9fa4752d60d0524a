// The per-thread reply scratch and last-error text of the camera API.
// Each thread sees only its own block.
#pragma once

#include <cstdint>

namespace camera_sdk {

struct Thread_error_block {
    std::int64_t arm_start_time_ns = 0;
    char response_buffer[4096] = {};
    char last_error_text[256] = {};
};

constexpr int response_buffer_size = sizeof(Thread_error_block::response_buffer);

Thread_error_block& thread_error_block();

// "no error" as the last error, " " as the reply scratch.
void reset_thread_error_block();

// Keeps an error text (one that starts with "error") as the last error, cut to
// 255 characters; any other text leaves it unchanged and answers false.
bool set_last_error(const char* text);

// set_last_error with the status's table text; answers the status.
int fail(int status);

}  // namespace camera_sdk
