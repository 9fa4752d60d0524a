/*
 * Reads the performance counter when the timer is made and again when it ends, then logs the
 * difference in microseconds at trace level under the caller's file, line and function.
 */
#include "logging/scoped_timer.h"

#include "platform/clock.h"

namespace oru {

ScopedTimer::ScopedTimer(const char* name, const kx::Logger_record& logger, const char* file_name, int line,
                         const char* function_name)
    : m_Name(name),
      m_Logger(logger),
      m_FileName(file_name),
      m_Line(line),
      m_FunctionName(function_name),
      m_Frequency(platform::performance_frequency()),
      m_Start(platform::performance_counter())
{
}

ScopedTimer::~ScopedTimer()
{
    const std::uint64_t end = platform::performance_counter();
    // A zero frequency or an end reading below the start logs nothing, so there is no division by
    // zero and no wrapped unsigned difference.
    if (m_Frequency == 0 || end < m_Start) return;
    // Ticks to microseconds: 5000 ticks at 10,000,000 per second give 500.
    const double microseconds = static_cast<double>(end - m_Start) / static_cast<double>(m_Frequency) * 1000000.0;
    m_Logger.log(kx::log_trace, m_FileName, m_Line, m_FunctionName, "%s takes %f microseconds.", m_Name,
                 microseconds);
}

}  // namespace oru
