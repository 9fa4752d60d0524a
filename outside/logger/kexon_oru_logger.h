/* Stand-in for the outside logger library kexon_oru_logger.
 *
 * The SDK binds the three log calls by name. The rest are hooks for tests and
 * the demo: they choose the level written, capture lines and force failures.
 * Thread-safe: every call may come from any thread. The line hook runs under
 * the logger's lock, so it must not log. */
#ifndef KEXON_ORU_LOGGER_H
#define KEXON_ORU_LOGGER_H

#include "kx_export.h"

/* Levels: 0 error, 1 information, 2 trace. */
enum { ORU_LOG_ERROR = 0, ORU_LOG_INFORMATION = 1, ORU_LOG_TRACE = 2 };

/* A log for one (module id, group id) pair; null when the logger cannot give one. */
KX_EXPORT void* oru_get_log(const char* module_id, const char* group_id);
/* Writes one line; 0 when taken. */
KX_EXPORT int oru_log(void* log, int level, const char* file_name, int line, const char* function_name,
                      const char* text);
/* Releases one log of the pair. */
KX_EXPORT int oru_free_log(const char* module_id, const char* group_id);
/* Non-zero when a line of this level on this log would be written or passed
 * to the hook: a caller may leave a line nobody takes unformatted. Optional
 * for callers; never blocks. */
KX_EXPORT int oru_log_enabled(void* log, int level);

typedef void (*oru_logger_line_hook)(void* context, int level, const char* module_id, const char* group_id,
                                     const char* file_name, int line, const char* function_name,
                                     const char* text);

/* Highest level written to standard error (default ORU_LOG_ERROR; -1 writes nothing). */
KX_EXPORT void oru_logger_set_level(int level);
/* Every line, of any level, is also passed to hook (null removes it). */
KX_EXPORT void oru_logger_set_line_hook(oru_logger_line_hook hook, void* context);
/* Non-zero makes oru_get_log answer null, or oru_log answer non-zero without writing. */
KX_EXPORT void oru_logger_fail_get_log(int fail);
KX_EXPORT void oru_logger_fail_log(int fail);
/* Logs handed out and not yet released. */
KX_EXPORT int oru_logger_live_logs(void);
/* Calls of oru_log since the process started, whatever became of the line:
 * every line counted here was formatted by its caller. */
KX_EXPORT long long oru_logger_calls(void);

#endif
