// The lines written through the logger stand-in while a capture lives: where
// the test fixtures read the system's log lines from.
// Thread contract: lines arrive on any thread (through the logger's hook, under
// its lock); the test reads them from any thread.
#pragma once

#include "kexon_oru_logger.h"
#include "tests/support/eventually.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct Log_line {
    int level;
    std::string module_id;
    std::string file;
    int line;
    std::string function;
    std::string text;
};

class Log_capture {
public:
    enum class Standard_error { as_configured, silent };

    // Silent: nothing reaches standard error meanwhile (for tests that provoke errors).
    explicit Log_capture(Standard_error standard_error = Standard_error::as_configured)
        : silenced_(standard_error == Standard_error::silent)
    {
        if (silenced_)
            oru_logger_set_level(-1);
        oru_logger_set_line_hook(&Log_capture::capture, this);
    }
    ~Log_capture()
    {
        oru_logger_set_line_hook(nullptr, nullptr);
        if (silenced_)
            oru_logger_set_level(ORU_LOG_ERROR);
    }
    Log_capture(const Log_capture&) = delete;
    Log_capture& operator=(const Log_capture&) = delete;

    std::vector<Log_line> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    // The lines whose text is exactly text.
    std::vector<Log_line> lines_saying(std::string_view text) const
    {
        std::vector<Log_line> found;
        for (Log_line& line : lines())
            if (line.text == text)
                found.push_back(std::move(line));
        return found;
    }

    // The texts of one module's lines, oldest first.
    std::vector<std::string> texts_of(std::string_view module_id) const
    {
        std::vector<std::string> texts;
        for (Log_line& line : lines())
            if (line.module_id == module_id)
                texts.push_back(std::move(line.text));
        return texts;
    }

    // Whether a line of the module contains part.
    bool has(std::string_view module_id, std::string_view part) const
    {
        auto texts = texts_of(module_id);
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& text) { return text.find(part) != std::string::npos; });
    }

    // Waits (generously) until a line of the module contains part.
    bool wait_for(std::string_view module_id, std::string_view part) const
    {
        return eventually([&] { return has(module_id, part); });
    }

private:
    static void capture(void* context, int level, const char* module_id, const char*, const char* file_name,
                        int line, const char* function_name, const char* text)
    {
        auto* capture = static_cast<Log_capture*>(context);
        std::lock_guard lock(capture->mutex_);
        capture->lines_.push_back({level, module_id, file_name, line, function_name, text});
    }

    bool silenced_;
    mutable std::mutex mutex_;
    std::vector<Log_line> lines_;
};
