// Stand-in for the outside logger: real lines with time, level, module id,
// source file, line, function and text, written to standard error.
#include "kexon_oru_logger.h"
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <list>
#include <mutex>
#include <string>

namespace {

// One log per (module id, group id) pair, shared by everyone who asked for it:
// oru_free_log names a log only by its texts, so it cannot tell holders apart.
struct Log {
    // A null id is stored as the empty text, so null and "" name one and the same log.
    std::string module_id;
    std::string group_id;
    // Counts oru_get_log calls not yet matched by oru_free_log; the entry is erased when this
    // reaches zero.
    int holders = 0;
};

struct Logger {
    std::mutex mutex;
    // A list, so the address oru_get_log hands out stays valid while other entries are inserted or
    // erased.
    std::list<Log> logs;
    // Written under the mutex; oru_log_enabled reads them without it.
    std::atomic<int> level{ORU_LOG_ERROR};
    std::atomic<bool> hooked{false};
    // Counted before the lock and before any failure check, so rejected calls are counted too.
    std::atomic<long long> calls{0};
    // Hook and context are read and called only under mutex; hooked mirrors hook != nullptr for
    // the lock-free check.
    oru_logger_line_hook hook = nullptr;
    void* hook_context = nullptr;
    bool fail_get_log = false;
    bool fail_log = false;
};

Logger& logger()
{
    // Built on first call; the language makes that construction thread-safe.
    static Logger instance;
    return instance;
}

const char* level_name(int level)
{
    switch (level) {
    case ORU_LOG_ERROR: return "ERROR";
    case ORU_LOG_INFORMATION: return "INFO";
    case ORU_LOG_TRACE: return "TRACE";
    default: return "?";
    }
}

std::string timestamp()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    // The sub-second part: 5123 ms since the epoch gives 123, printed as ".123" after the seconds.
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local = platform::local_time(seconds);
    char text[40];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // Appends the milliseconds after the 19 characters strftime wrote; 40 bytes leave room for
    // both and the terminator.
    std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(millis));
    return text;
}

const char* or_empty(const char* text) { return text ? text : ""; }

std::list<Log>::iterator find_log(Logger& state, const char* module_id, const char* group_id)
{
    // Linear search; both ids must match, a null argument comparing as the empty text.
    for (auto log = state.logs.begin(); log != state.logs.end(); ++log)
        if (log->module_id == or_empty(module_id) && log->group_id == or_empty(group_id))
            return log;
    return state.logs.end();
}

}  // namespace

void* oru_get_log(const char* module_id, const char* group_id)
{
    Logger& state = logger();
    std::lock_guard lock(state.mutex);
    if (state.fail_get_log)
        return nullptr;
    auto log = find_log(state, module_id, group_id);
    if (log == state.logs.end())
        log = state.logs.insert(log, {or_empty(module_id), or_empty(group_id)});
    ++log->holders;
    // The handle is the entry's address; oru_log reads the ids back through it.
    return &*log;
}

int oru_log(void* log, int level, const char* file_name, int line, const char* function_name, const char* text)
{
    Logger& state = logger();
    ++state.calls;
    std::lock_guard lock(state.mutex);
    // A forced failure or a null log answers 1 without calling the hook or writing.
    if (state.fail_log || !log)
        return 1;
    const Log& owner = *static_cast<const Log*>(log);
    // The hook sees every line, whatever its level, before the level test below.
    if (state.hook)
        state.hook(state.hook_context, level, owner.module_id.c_str(), owner.group_id.c_str(), or_empty(file_name),
                   line, or_empty(function_name), or_empty(text));
    // Lower numbers are more severe: with level 1, errors (0) and information (1) are written and
    // traces (2) are not; level -1 fails every test.
    if (level <= state.level)
        std::fprintf(stderr, "%s %-5s [%s] %s:%d %s: %s\n", timestamp().c_str(), level_name(level),
                     owner.module_id.c_str(), or_empty(file_name), line, or_empty(function_name), or_empty(text));
    return 0;
}

int oru_free_log(const char* module_id, const char* group_id)
{
    Logger& state = logger();
    std::lock_guard lock(state.mutex);
    auto log = find_log(state, module_id, group_id);
    // Freeing a pair nobody holds answers 1 and changes nothing.
    if (log == state.logs.end())
        return 1;
    if (--log->holders == 0)
        state.logs.erase(log);
    return 0;
}

void oru_logger_set_level(int level)
{
    std::lock_guard lock(logger().mutex);
    logger().level = level;
}

void oru_logger_set_line_hook(oru_logger_line_hook hook, void* context)
{
    std::lock_guard lock(logger().mutex);
    logger().hook = hook;
    logger().hook_context = context;
    // Kept in step with hook so oru_log_enabled, which takes no lock, sees whether a hook is set.
    logger().hooked = hook != nullptr;
}

int oru_log_enabled(void* log, int level)
{
    // Reads only the two atomics, without the mutex; log is tested for null but never
    // dereferenced.
    return log && (level <= logger().level.load() || logger().hooked.load()) ? 1 : 0;
}

void oru_logger_fail_get_log(int fail)
{
    std::lock_guard lock(logger().mutex);
    logger().fail_get_log = fail != 0;
}

void oru_logger_fail_log(int fail)
{
    std::lock_guard lock(logger().mutex);
    logger().fail_log = fail != 0;
}

long long oru_logger_calls(void) { return logger().calls.load(); }

int oru_logger_live_logs(void)
{
    std::lock_guard lock(logger().mutex);
    int held = 0;
    // Sums holders over all pairs: two gets of one pair count 2 though only one entry exists.
    for (const Log& log : logger().logs)
        held += log.holders;
    return held;
}
