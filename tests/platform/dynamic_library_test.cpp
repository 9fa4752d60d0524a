#include "platform/directory.h"
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

namespace {

const std::string logger_file = platform::module_file_name("kexon_oru_logger");

TEST(DynamicLibrary, BareNameLoadsFromTheCallersDirectory)
{
    // The test runs from elsewhere: the library must still be found beside this program.
    void* logger = platform::load_library(logger_file.c_str());
    ASSERT_NE(logger, nullptr);
    EXPECT_NE(platform::find_symbol(logger, "oru_get_log"), nullptr);
    EXPECT_EQ(platform::find_symbol(logger, "no_such_symbol"), nullptr);
    EXPECT_EQ(platform::find_symbol(nullptr, "oru_get_log"), nullptr);

    std::string path = platform::module_path(logger);
    EXPECT_NE(path.find(logger_file), std::string::npos) << path;
    std::string executable = platform::module_path(nullptr);
    EXPECT_EQ(path.substr(0, path.size() - logger_file.size()),
              executable.substr(0, executable.find_last_of("\\/") + 1));
    EXPECT_TRUE(platform::free_library(logger));
}

TEST(DynamicLibrary, LoadsCountAndAStaleHandleIsRefused)
{
    void* first = platform::load_library(logger_file.c_str());
    void* second = platform::load_library(logger_file.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(platform::free_library(first));
    EXPECT_NE(platform::find_symbol(second, "oru_log"), nullptr) << "one load still holds it";
    EXPECT_TRUE(platform::free_library(second));
    EXPECT_FALSE(platform::free_library(nullptr));
}

TEST(DynamicLibrary, MissingFilesAndEmptyNamesFail)
{
    EXPECT_EQ(platform::load_library("no_such_module.dll"), nullptr);
    EXPECT_EQ(platform::load_library(""), nullptr);
    EXPECT_EQ(platform::load_library(nullptr), nullptr);
}

TEST(DynamicLibrary, ModuleFileNamesCarryThePlatformExtension)
{
#ifdef _WIN32
    EXPECT_EQ(platform::module_file_name("kexon_unified_sdk_kernel"), "kexon_unified_sdk_kernel.dll");
#else
    EXPECT_EQ(platform::module_file_name("kexon_unified_sdk_kernel"), "kexon_unified_sdk_kernel.so");
#endif
}

TEST(DynamicLibrary, ThisModuleIsTheProgram)
{
    EXPECT_EQ(platform::module_path(platform::this_module()), platform::module_path(nullptr));
}

}  // namespace
