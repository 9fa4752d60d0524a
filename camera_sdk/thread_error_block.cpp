/*
 * Gives each thread its own error block and writes its last-error text and its reply scratch.
 */
#include "camera_sdk/thread_error_block.h"

#include <cstring>

#include "camera_sdk/error_texts.h"

namespace camera_sdk {

Thread_error_block& thread_error_block()
{
    thread_local Thread_error_block block;
    return block;
}

void reset_thread_error_block()
{
    auto& block = thread_error_block();
    std::strcpy(block.last_error_text, "no error");
    std::strcpy(block.response_buffer, " ");
}

bool set_last_error(const char* text)
{
    if (!text || std::strncmp(text, "error", 5) != 0)
        return false;
    auto& last = thread_error_block().last_error_text;
    // The length is bounded to 255, leaving room for the terminator in the 256-byte array.
    std::size_t length = strnlen(text, sizeof last - 1);
    std::memcpy(last, text, length);
    last[length] = '\0';
    return true;
}

int fail(int status)
{
    // The status is answered even when its text is not kept.
    set_last_error(error_text(status));
    return status;
}

}  // namespace camera_sdk
