// A step timer: logs "<name> takes <microseconds> microseconds." at trace
// level when it goes out of scope.
#pragma once

#include <cstdint>

#include "logging/oru_log.h"

namespace oru {

// One thread: made and ended where the step runs.
class ScopedTimer {
public:
    ScopedTimer(const char* name, const kx::Logger_record& logger, const char* file_name, int line,
                const char* function_name);
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;
    ~ScopedTimer();

private:
    const char* m_Name;
    const kx::Logger_record& m_Logger;
    const char* m_FileName;
    int m_Line;
    const char* m_FunctionName;
    std::uint64_t m_Frequency;
    std::uint64_t m_Start;
};

}  // namespace oru

// ORU_SCOPED_TIMER(name, logger): times the rest of the enclosing block.
#define ORU_SCOPED_TIMER(name, logger)                                                                   \
    static constexpr auto oru_timer_function_ = ::oru::function_name(ORU_FUNCTION_SIGNATURE);            \
    ::oru::ScopedTimer oru_scoped_timer_((name), (logger), ::oru::file_base_name(__FILE__), __LINE__,    \
                                         oru_timer_function_.text)
