// A line at a level the logger does not want is neither formatted nor handed
// to the logger library: the kernel's lines, and binders that ask first.
#include "kexon_oru_logger.h"
#include "kx_module_interface.h"
#include "platform/dynamic_library.h"
#include "tests/support/named_case.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// A hook that drops every line; installing it makes every level wanted, as the hooked case
// expects.
void ignore_line(void*, int, const char*, const char*, const char*, int, const char*, const char*) {}

struct Level_case {
    const char* name;
    int logger_level;  // the highest level written; -1 writes nothing
    bool hooked;       // a hook sees every line
    int line_level;
    bool wanted;

    // Lets gtest print a case by its name.
    friend void PrintTo(const Level_case& c, std::ostream* out) { *out << c.name; }
};

const Level_case level_cases[] = {
    {"trace_line_while_errors_are_written", ORU_LOG_ERROR, false, ORU_LOG_TRACE, false},
    {"information_line_while_errors_are_written", ORU_LOG_ERROR, false, ORU_LOG_INFORMATION, false},
    {"error_line_while_errors_are_written", ORU_LOG_ERROR, false, ORU_LOG_ERROR, true},
    {"information_line_while_tracing", ORU_LOG_TRACE, false, ORU_LOG_INFORMATION, true},
    {"error_line_while_nothing_is_written", -1, false, ORU_LOG_ERROR, false},
    {"trace_line_seen_by_a_hook", -1, true, ORU_LOG_TRACE, true},
};

// Binds and initialises the kernel for each case and gets a logger for module_id. services_ is
// indexed by the level constants, so a case picks its service by line_level.
class Log_level : public testing::TestWithParam<Level_case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kernel_);
        ASSERT_EQ(kernel_.symbol<kx_module_initialize_fn>("kx_module_initialize")(), KX_OK);
        auto get_function = kernel_.symbol<kx_get_function_fn>("kx_get_function");
        get_logger_ = reinterpret_cast<kx_get_logger_fn>(get_function("get_logger"));
        free_logger_ = reinterpret_cast<kx_free_logger_fn>(get_function("free_logger"));
        services_[ORU_LOG_ERROR] = reinterpret_cast<kx_log_fn>(get_function("log_error"));
        services_[ORU_LOG_INFORMATION] = reinterpret_cast<kx_log_fn>(get_function("log_information"));
        services_[ORU_LOG_TRACE] = reinterpret_cast<kx_log_fn>(get_function("log_trace"));
        // Fetched as a library export by name, not through kx_get_function.
        log_enabled_ = kernel_.symbol<kx_log_enabled_fn>(KX_LOG_ENABLED_EXPORT);
        ASSERT_NE(log_enabled_, nullptr);
        logger_ = get_logger_(module_id, "");
    }

    void TearDown() override
    {
        // Restores no hook and the error level, so the next case starts from the same logger
        // settings.
        oru_logger_set_line_hook(nullptr, nullptr);
        oru_logger_set_level(ORU_LOG_ERROR);
        free_logger_(module_id, "");
        kernel_.symbol<kx_module_uninitialize_fn>("kx_module_uninitialize")();
    }

    static constexpr const char* module_id = "LEVELS";
    platform::Library kernel_{platform::module_file_name("kexon_unified_sdk_kernel")};
    kx_get_logger_fn get_logger_ = nullptr;
    kx_free_logger_fn free_logger_ = nullptr;
    kx_log_fn services_[3] = {};
    kx_log_enabled_fn log_enabled_ = nullptr;
    void* logger_ = nullptr;
};

TEST_P(Log_level, a_line_reaches_the_logger_only_when_wanted)
{
    const Level_case& c = GetParam();
    oru_logger_set_level(c.logger_level);
    oru_logger_set_line_hook(c.hooked ? ignore_line : nullptr, nullptr);
    // The binder's own question must agree with the case before the line is written.
    EXPECT_EQ(log_enabled_(logger_, c.line_level) != 0, c.wanted);
    long long calls = oru_logger_calls();
    services_[c.line_level](logger_, "source.cpp", 1, "caller", "a line");
    // oru_logger_calls counts calls into the logger library: one for a wanted line, none for an
    // unwanted one.
    EXPECT_EQ(oru_logger_calls() - calls, c.wanted ? 1 : 0);
    // A null logger is never enabled, whatever the level or settings.
    EXPECT_EQ(log_enabled_(nullptr, c.line_level), 0);
}

// Case_name names each instance by its case's name.
INSTANTIATE_TEST_SUITE_P(Levels, Log_level, testing::ValuesIn(level_cases), Case_name());

}  // namespace
