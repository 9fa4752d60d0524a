// Captures the lines written through the logger stand-in while it lives.
#pragma once

#include "kexon_oru_logger.h"

#include <mutex>
#include <string>
#include <vector>

namespace colour_test {

// One captured log line, with the hook's line-number argument dropped.
struct Logged {
    int level;
    std::string module_id;
    std::string group_id;
    std::string file;
    std::string function;
    std::string text;
};

class Log_capture {
public:
    // Registers this object as the line hook's context, so copying is deleted. The destructor
    // clears the hook, so lines logged afterwards are no longer captured.
    Log_capture() { oru_logger_set_line_hook(&Log_capture::capture, this); }
    ~Log_capture() { oru_logger_set_line_hook(nullptr, nullptr); }
    Log_capture(const Log_capture&) = delete;
    Log_capture& operator=(const Log_capture&) = delete;

    // Returns copies of the lines whose text equals the given text exactly, in logging order.
    std::vector<Logged> saying(const std::string& text) const
    {
        std::lock_guard lock(mutex_);
        std::vector<Logged> found;
        for (const Logged& line : lines_)
            if (line.text == text)
                found.push_back(line);
        return found;
    }

    std::vector<Logged> all() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static void capture(void* context, int level, const char* module_id, const char* group_id, const char* file_name,
                        int, const char* function_name, const char* text)
    {
        // Lines can arrive from any thread that logs, so each append takes the mutex that the
        // const readers also take. That is why the mutex is mutable.
        auto* self = static_cast<Log_capture*>(context);
        std::lock_guard lock(self->mutex_);
        self->lines_.push_back({level, module_id, group_id, file_name, function_name, text});
    }

    mutable std::mutex mutex_;
    std::vector<Logged> lines_;
};

}  // namespace colour_test
