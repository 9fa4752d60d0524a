/*
 * Tests loading shared libraries by bare name and by path, looking up symbols, reference-counted
 * loads and frees, module paths, and the owning Library wrapper. Every case uses the logger
 * library, which must sit beside the test program.
 */
#include "platform/directory.h"
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// module_file_name adds the platform's extension (.dll or .so, as a later test checks).
const std::string logger_file = platform::module_file_name("kexon_oru_logger");

TEST(DynamicLibrary, BareNameLoadsFromTheCallersDirectory)
{
    // The test runs from elsewhere: the library must still be found beside this program.
    void* logger = platform::load_library(logger_file.c_str());
    ASSERT_NE(logger, nullptr);
    EXPECT_NE(platform::find_symbol(logger, "oru_get_log"), nullptr);
    // Lookups fail for an unknown symbol and for a null handle.
    EXPECT_EQ(platform::find_symbol(logger, "no_such_symbol"), nullptr);
    EXPECT_EQ(platform::find_symbol(nullptr, "oru_get_log"), nullptr);

    std::string path = platform::module_path(logger);
    EXPECT_NE(path.find(logger_file), std::string::npos) << path;
    EXPECT_EQ(platform::module_directory(logger), platform::module_directory(nullptr));
    // The library path is the program's directory, one separator, then the file name; the extra 1
    // removes that separator.
    EXPECT_EQ(path.substr(0, path.size() - logger_file.size() - 1), platform::module_directory(nullptr));
    EXPECT_TRUE(platform::free_library(logger));
}

TEST(DynamicLibrary, LoadsCountAndAStaleHandleIsRefused)
{
    void* first = platform::load_library(logger_file.c_str());
    void* second = platform::load_library(logger_file.c_str());
    ASSERT_NE(first, nullptr);
    // A second load returns the same handle. The loads are counted: after one free, the other load
    // still finds symbols.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(platform::free_library(first));
    EXPECT_NE(platform::find_symbol(second, "oru_log"), nullptr) << "one load still holds it";
    EXPECT_TRUE(platform::free_library(second));
    // Freeing a null handle fails.
    EXPECT_FALSE(platform::free_library(nullptr));
}

TEST(DynamicLibrary, MissingFilesAndEmptyNamesFail)
{
    EXPECT_EQ(platform::load_library("no_such_module.dll"), nullptr);
    EXPECT_EQ(platform::load_library(""), nullptr);
    EXPECT_EQ(platform::load_library(nullptr), nullptr);
}

TEST(DynamicLibrary, ALibraryPlantedInTheCurrentDirectoryIsNotLoadedByItsBareName)
{
    namespace fs = std::filesystem;
    const std::string planted = platform::module_file_name("kx_planted_library");
    const fs::path folder = fs::absolute("planted_library_folder");
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A copy of the logger under a new name, so only this folder holds a file by that name.
    fs::copy_file(fs::path(platform::module_directory(nullptr)) / logger_file, folder / planted);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    void* bare = platform::load_library(planted.c_str());
    // The working directory is restored before anything else can fail and leave it changed.
    fs::current_path(before);
    void* by_path = platform::load_library((folder / planted).string().c_str());
    EXPECT_EQ(bare, nullptr) << "loaded from the current directory";
    // The by-path load succeeding shows the copy is a working library, so the failed bare load
    // comes from where names are searched.
    EXPECT_NE(by_path, nullptr) << "the planted file is a library that loads by its path";
    // bare may be null; its result is ignored.
    platform::free_library(bare);
    platform::free_library(by_path);
    fs::remove_all(folder);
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
    // In this test program, this_module names the program itself.
    EXPECT_EQ(platform::module_path(platform::this_module()), platform::module_path(nullptr));
}

using Get_log = void* (*)(const char*, const char*);

TEST(Library, GivesBackExactlyItsOwnLoad)
{
    void* held = platform::load_library(logger_file.c_str());
    ASSERT_NE(held, nullptr);
    {
        platform::Library logger(logger_file);
        ASSERT_TRUE(logger);
        // Library takes a load of its own and gets the same handle as the test's load.
        EXPECT_EQ(logger.handle(), held);
        EXPECT_NE(logger.path().find(logger_file), std::string::npos) << logger.path();
    }
    EXPECT_NE(platform::find_symbol(held, "oru_get_log"), nullptr) << "the test's own load still holds it";
    EXPECT_TRUE(platform::free_library(held));
    // The first free gives back the test's load and the second fails, so the Library's destructor
    // had already released its load.
    EXPECT_FALSE(platform::free_library(held)) << "the Library's load was already given back";
}

TEST(Library, FindsTypedSymbolsOnlyWhileLoaded)
{
    platform::Library logger(logger_file);
    ASSERT_TRUE(logger);
    EXPECT_NE(logger.symbol<Get_log>("oru_get_log"), nullptr);
    EXPECT_EQ(logger.symbol<Get_log>("no_such_symbol"), nullptr);

    platform::Library moved(std::move(logger));
    // Moving leaves the source empty, finding nothing, while the new owner keeps the symbols.
    EXPECT_FALSE(logger);
    EXPECT_EQ(logger.symbol<Get_log>("oru_get_log"), nullptr) << "a moved-from Library finds nothing";
    EXPECT_NE(moved.symbol<Get_log>("oru_get_log"), nullptr);

    moved.reset();
    EXPECT_FALSE(moved);
    EXPECT_EQ(moved.symbol<Get_log>("oru_get_log"), nullptr);
    // reset empties the Library and also clears its path.
    EXPECT_TRUE(moved.path().empty());
}

TEST(Library, AFailedLoadIsEmpty)
{
    // A failed load leaves an empty Library that finds no symbols.
    platform::Library missing("no_such_module.dll");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.symbol<Get_log>("oru_get_log"), nullptr);
}

}  // namespace
