// Legacy log lines: the class loggers and what each line carries.
#include "logging/oru_log.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/legacy_sdk/support/captured_log.h"

namespace oru {

// Lines logged from inside a class of the library.
class LoggingClass {
public:
    // Logs at error level from a method of a class inside namespace oru, with a printf-style
    // format, so the test can check that the kept function name drops the namespace and keeps
    // "LoggingClass::Method".
    void Method(kx::Logger_record& logger) const { ORU_LOG(logger, log_error, "value %d", 42); }
};

}  // namespace oru

namespace {

// The doubled percent sign is a format escape: the logged text must read "100% done", so the text
// goes through printf-style formatting even when there are no arguments.
void free_function(kx::Logger_record& logger) { ORU_LOG(logger, kx::log_trace, "100%% done"); }

TEST(FunctionName, KeepsClassAndMethodOnly)
{
    // Each pair is a full signature and what function_name keeps: return type, parameter list and
    // namespace prefixes are dropped, e.g. "bool oru::SyncTable::Get(int, void*)" keeps
    // "SyncTable::Get", and "{anonymous}::" goes too.
    const std::pair<std::string, std::string> cases[] = {
        {"bool oru::SyncTable::Get(int, void*)", "SyncTable::Get"},
        {"oru::SyncTable::SyncTable(const char*, oru::TimeSource&)", "SyncTable::SyncTable"},
        {"void {anonymous}::helper(int)", "helper"},
        {"OruImage* oru::ImageManager::GetFreeImage()", "ImageManager::GetFreeImage"},
        {"void oru_image_handler(void*, void*)", "oru_image_handler"},
    };
    for (const auto& [signature, expected] : cases) {
        // The buffer starts zero-filled and at most 127 characters are copied, so the text is
        // always terminated.
        char text[128] = {};
        signature.copy(text, sizeof text - 1);
        EXPECT_STREQ(oru::function_name(text).text, expected.c_str()) << signature;
    }
}

TEST(FileBaseName, DropsEveryFolder)
{
    // These are static_asserts, so file_base_name must work at compile time; it cuts at both '/'
    // and '\\', and a name with no folder comes back whole.
    static_assert(std::string_view(oru::file_base_name("legacy_sdk/register_table/sync_table.cpp")) ==
                  "sync_table.cpp");
    static_assert(std::string_view(oru::file_base_name("C:\\sdk\\src\\ImageManager.cpp")) == "ImageManager.cpp");
    static_assert(std::string_view(oru::file_base_name("plain.cpp")) == "plain.cpp");
}

TEST(OruLog, ALineCarriesLevelFileFunctionAndItsFormattedText)
{
    Captured_log log;
    kx::Logger_record logger("OruCameraControl", "camera 0");
    oru::LoggingClass().Method(logger);
    free_function(logger);
    auto lines = log.lines();
    // One line for each of the two ORU_LOG calls above.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, kx::log_error);
    // The file name is the base name of this file, not the path it was compiled from.
    EXPECT_EQ(lines[0].file_name, "oru_log_test.cpp");
    EXPECT_EQ(lines[0].function_name, "LoggingClass::Method");
    EXPECT_EQ(lines[0].text, "value 42");
    EXPECT_EQ(lines[0].module_id, "OruCameraControl");
    EXPECT_EQ(lines[0].group_id, "camera 0");
    EXPECT_EQ(lines[1].function_name, "free_function");
    EXPECT_EQ(lines[1].text, "100% done");
}

TEST(ClassLogger, OneRecordPerNameBoundWithAnEmptyGroup)
{
    Captured_log log;
    // Asking twice for the same name gives the same record; a different name gives a different
    // one.
    kx::Logger_record& first = oru::class_logger("OruCameraManager");
    EXPECT_EQ(&oru::class_logger("OruCameraManager"), &first);
    EXPECT_NE(&oru::class_logger("ORU_SDK"), &first);
    ORU_LOG(first, kx::log_trace, "Enter");
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].module_id, "OruCameraManager");
    // Class loggers have an empty group, unlike the record built by hand with "camera 0".
    EXPECT_EQ(lines[0].group_id, "");
    oru::release_class_logger("OruCameraManager");
    oru::release_class_logger("ORU_SDK");
    // Releasing a name that was never asked for must also return normally.
    oru::release_class_logger("never made");
}

TEST(ClassLogger, ThreadsAskingForTheSameNameShareOneRecord)
{
    constexpr int threads = 8;
    std::vector<kx::Logger_record*> seen(threads);
    std::vector<std::thread> askers;
    for (int i = 0; i < threads; ++i)
        askers.emplace_back([&seen, i] { seen[i] = &oru::class_logger("OruCameraControl"); });
    for (std::thread& asker : askers)
        asker.join();
    for (kx::Logger_record* record : seen)
        EXPECT_EQ(record, seen[0]);
    oru::release_class_logger("OruCameraControl");
}

TEST(ClassLogger, ARecordIsReleasedWithItsLog)
{
    // The count is compared against its value before, so records held elsewhere do not change the
    // result.
    int before = oru_logger_live_logs();
    oru::class_logger("TapBalance");
    EXPECT_EQ(oru_logger_live_logs(), before + 1);
    oru::release_class_logger("TapBalance");
    EXPECT_EQ(oru_logger_live_logs(), before);
}

}  // namespace
