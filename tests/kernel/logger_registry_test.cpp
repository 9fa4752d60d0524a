/*
 * Exercises the kernel's logger registry through get_logger, free_logger and the log services. A
 * record is keyed by the addresses of its module and group texts, not their contents, and each
 * record holds one log from the logger library. Freeing one record leaves another with equal texts
 * still writing. The LoggerRegistry fixture fetches the services after the kernel is initialised,
 * and each test frees what it gets so the live log count ends where it started.
 */
#include "kernel_fixture.h"

namespace {

class LoggerRegistry : public InitialisedKernel {
protected:
    void SetUp() override
    {
        InitialisedKernel::SetUp();
        get_logger = service<kx_get_logger_fn>("get_logger");
        free_logger = service<kx_free_logger_fn>("free_logger");
        log_trace = service<kx_log_fn>("log_trace");
        log_error = service<kx_log_fn>("log_error");
    }

    kx_get_logger_fn get_logger = nullptr;
    kx_free_logger_fn free_logger = nullptr;
    kx_log_fn log_trace = nullptr;
    kx_log_fn log_error = nullptr;
};

// Each test's own texts: the registry keys by address.
const char module_a[] = "A";
const char no_group[] = "";

// Two gets with the same two addresses answer one record holding one log. Freeing it answers null
// and gives the log back.
TEST_F(LoggerRegistry, SamePairOfTextsAnswersOneRecord)
{
    int logs = oru_logger_live_logs();
    void* first = get_logger(module_a, no_group);
    void* second = get_logger(module_a, no_group);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(oru_logger_live_logs(), logs + 1);
    EXPECT_EQ(free_logger(module_a, no_group), nullptr);
    EXPECT_EQ(oru_logger_live_logs(), logs);
}

// Copies with equal texts at other addresses make a second record and a second log. After the
// first is freed, the second still writes. Freeing a pair never registered answers null and
// changes nothing.
TEST_F(LoggerRegistry, EqualTextsAtOtherAddressesAreAnotherRecord)
{
    std::string other_module = module_a;
    std::string other_group = no_group;
    int logs = oru_logger_live_logs();
    void* first = get_logger(module_a, no_group);
    void* second = get_logger(other_module.c_str(), other_group.c_str());
    EXPECT_NE(first, second);
    EXPECT_EQ(oru_logger_live_logs(), logs + 2);

    free_logger(module_a, no_group);
    EXPECT_EQ(oru_logger_live_logs(), logs + 1);
    log_error(second, "file", 7, "function", "still here");
    EXPECT_EQ(lines_saying("still here").size(), 1u);

    EXPECT_EQ(free_logger("never", "registered"), nullptr);
    EXPECT_EQ(oru_logger_live_logs(), logs + 1);
    free_logger(other_module.c_str(), other_group.c_str());
    EXPECT_EQ(oru_logger_live_logs(), logs);
}

// The logger library knows a log only by its texts: releasing the later of two
// equal pairs must not take the earlier record's log with it.
TEST_F(LoggerRegistry, ReleasingTheLaterOfTwoEqualPairsLeavesTheEarlierWriting)
{
    std::string other_module = module_a;
    std::string other_group = no_group;
    int logs = oru_logger_live_logs();
    void* first = get_logger(module_a, no_group);
    get_logger(other_module.c_str(), other_group.c_str());

    // Freeing the later pair takes away one log, and the earlier logger still writes its line.
    free_logger(other_module.c_str(), other_group.c_str());
    EXPECT_EQ(oru_logger_live_logs(), logs + 1);
    log_error(first, "file", 7, "function", "first still here");
    EXPECT_EQ(lines_saying("first still here").size(), 1u);

    free_logger(module_a, no_group);
    EXPECT_EQ(oru_logger_live_logs(), logs);
}

TEST_F(LoggerRegistry, LogServicesWriteTheirLevelAndTheMessageVerbatim)
{
    struct Case {
        const char* service;
        int level;
        const char* message;
    };
    const Case cases[] = {
        {"log_trace", ORU_LOG_TRACE, "trace line"},
        {"log_information", ORU_LOG_INFORMATION, "information line"},
        {"log_error", ORU_LOG_ERROR, "error line"},
        {"log_trace", ORU_LOG_TRACE, "progress %s at 100%d %n%%"},
    };
    void* logger = get_logger(module_a, no_group);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        service<kx_log_fn>(c.service)(logger, "source.cpp", 42, "caller", c.message);
        auto written = lines_saying(c.message);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].level, c.level);
        EXPECT_EQ(written[0].module_id, "A");
        EXPECT_EQ(written[0].file, "source.cpp");
        EXPECT_EQ(written[0].line, 42);
        EXPECT_EQ(written[0].function, "caller");
    }
    // A null logger writes nothing and does not fail the call.
    log_error(nullptr, "source.cpp", 1, "caller", "no logger");
    EXPECT_TRUE(lines_saying("no logger").empty());
    free_logger(module_a, no_group);
}

TEST_F(LoggerRegistry, FailingLoggerLibrarySilencesLinesWithoutFailingCallers)
{
    // While the logger library refuses logs, get_logger still answers a record, but its lines go
    // nowhere.
    oru_logger_fail_get_log(1);
    void* unbound = get_logger(module_a, no_group);
    ASSERT_NE(unbound, nullptr);
    log_error(unbound, "source.cpp", 1, "caller", "unbound line");
    EXPECT_TRUE(lines_saying("unbound line").empty());
    free_logger(module_a, no_group);
    oru_logger_fail_get_log(0);

    void* refusing = get_logger(module_a, no_group);
    // While writing is refused, the caller sees no error and no line is captured; the switch is
    // off again before the check.
    oru_logger_fail_log(1);
    log_error(refusing, "source.cpp", 1, "caller", "refused line");
    oru_logger_fail_log(0);
    EXPECT_TRUE(lines_saying("refused line").empty());
    free_logger(module_a, no_group);
}

}  // namespace
