// Every line the logger stand-in is given while a Captured_log lives.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "kexon_oru_logger.h"

// Thread contract: lines arrive from any thread; read them once those threads
// are done, or wait for one line while they run.
class Captured_log {
public:
    struct Line {
        int level;
        std::string module_id;
        std::string group_id;
        std::string file_name;
        std::string function_name;
        std::string text;
    };

    Captured_log() { oru_logger_set_line_hook(&Captured_log::capture, this); }
    ~Captured_log() { oru_logger_set_line_hook(nullptr, nullptr); }
    Captured_log(const Captured_log&) = delete;
    Captured_log& operator=(const Captured_log&) = delete;

    std::vector<Line> lines() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return lines_;
    }
    // Lines whose text is exactly text.
    std::vector<Line> with_text(const std::string& text) const
    {
        std::vector<Line> found;
        for (const Line& line : lines())
            if (line.text == text)
                found.push_back(line);
        return found;
    }
    bool has(int level, const std::string& text) const
    {
        for (const Line& line : with_text(text))
            if (line.level == level)
                return true;
        return false;
    }

    // False when no line whose text is exactly text came within timeout.
    bool wait_for_text(const std::string& text, std::chrono::milliseconds timeout) const
    {
        return wait_for_line([&](const std::string& line) { return line == text; }, timeout);
    }

    // False when no line whose text is wanted came within timeout.
    template <typename Wanted>
    bool wait_for_line(Wanted&& wanted, std::chrono::milliseconds timeout) const
    {
        std::unique_lock<std::mutex> hold(lock_);
        std::size_t looked_at = 0;  // lines come in thousands: each is looked at once
        return arrived_.wait_for(hold, timeout, [&] {
            const auto from = lines_.begin() + static_cast<std::ptrdiff_t>(looked_at);
            looked_at = lines_.size();
            return std::any_of(from, lines_.end(), [&](const Line& line) { return wanted(line.text); });
        });
    }

private:
    static void capture(void* context, int level, const char* module_id, const char* group_id, const char* file_name,
                        int, const char* function_name, const char* text)
    {
        auto* log = static_cast<Captured_log*>(context);
        {
            std::lock_guard<std::mutex> hold(log->lock_);
            log->lines_.push_back({level, module_id, group_id, file_name, function_name, text});
        }
        log->arrived_.notify_all();
    }

    mutable std::mutex lock_;
    mutable std::condition_variable arrived_;
    std::vector<Line> lines_;
};
