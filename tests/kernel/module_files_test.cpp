/*
 * Tests three kernel services fetched by name from an initialised kernel: the module-file scan,
 * the shared-library path lookup, and module load, lookup and unload. ModuleScan makes a fresh
 * temporary directory for each test and fills it with files. It calls get_module_list with collect
 * as the callback and a vector as its context, then checks both the reported names and the "Found
 * file" trace lines. LibraryPath compares the answered path with platform::module_directory for
 * the same handle, including buffer lengths that are too small.
 */
#include "kernel_fixture.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

// Callback for get_module_list: context must be a std::vector<std::string>*, and each reported
// name is appended in the order the scan reports it.
void collect(void* context, const char* file_name)
{
    static_cast<std::vector<std::string>*>(context)->push_back(file_name);
}

// Takes its argument by value and returns a sorted copy, so comparisons do not depend on the order
// the directory yields its entries.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh directory of files and folders, removed after the test.
class ModuleScan : public InitialisedKernel {
protected:
    void SetUp() override
    {
        InitialisedKernel::SetUp();
        // The random suffix gives each run its own directory, so repeated or parallel runs do not
        // see each other's files.
        directory = fs::temp_directory_path() / ("kx_kernel_scan_" + std::to_string(std::random_device{}()));
        fs::create_directories(directory);
        // Looked up only after the base SetUp, so the kernel is initialised when the service is
        // fetched.
        get_module_list = service<kx_get_module_list_fn>("get_module_list");
    }

    void TearDown() override
    {
        std::error_code ignored;
        // Uses the error_code overload so a failed removal cannot throw out of TearDown and skip
        // the base TearDown.
        fs::remove_all(directory, ignored);
        InitialisedKernel::TearDown();
    }

    // Writes one byte so a regular file exists under that name inside the test directory.
    void add_file(const std::string& name) { std::ofstream(directory / name) << "x"; }

    std::vector<std::string> scan(const char* path)
    {
        std::vector<std::string> reported;
        // The callback is passed as void* because the service's prototype takes the callback as
        // void* f.
        get_module_list(path, reinterpret_cast<void*>(collect), &reported);
        return reported;
    }

    fs::path directory;
    kx_get_module_list_fn get_module_list = nullptr;
};

TEST_F(ModuleScan, ReportsOnlyRegularFilesWhoseTextAfterTheFirstDotIsTheExtension)
{
    // Each name tests one rule: the uppercase copy tests case, the .bak and d.x. names test the
    // first dot, and the shortened extension tests a prefix; the bare extension and the dot-only
    // name are expected to be reported.
    const std::string ext = platform::module_extension;
    std::string upper = ext;
    // The unsigned char parameter keeps std::toupper away from negative char values.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::vector<std::string> files = {"a." + ext, "b." + upper, "c." + ext + ".bak", "d.x." + ext,
                                            ext,        "." + ext,    "e." + ext.substr(0, ext.size() - 1)};
    for (const std::string& file : files)
        add_file(file);
    // A folder whose name matches the extension must be neither reported nor logged.
    fs::create_directory(directory / ("f." + ext));

    std::string path = directory.string();
    EXPECT_EQ(sorted(scan(path.c_str())), sorted({"a." + ext, ext, "." + ext}));

    std::vector<std::string> found;
    // Every regular file is logged as found, matching or not, so the found list must equal all
    // seven files while the folder never appears.
    for (const Log_line& line : lines())
        if (line.text.rfind("Found file ", 0) == 0) {
            EXPECT_EQ(line.file, "kernel_file");
            EXPECT_EQ(line.function, "get_module_list");
            // 11 is the length of "Found file ", leaving only the name.
            found.push_back(line.text.substr(11));
        }
    EXPECT_EQ(sorted(found), sorted(files)) << "every regular file, never a folder";
}

TEST_F(ModuleScan, UnopenableDirectoriesLogTheErrorAndReportNothing)
{
    // A matching file exists, so an empty result comes from the failed open and not from a lack of
    // matches.
    add_file("a." + std::string(platform::module_extension));
    // Names the scan directory, but longer than a path may be: never cut short.
    std::string too_long = directory.string();
    // Each pass adds two characters, so the loop stops at the first length above 300.
    while (too_long.size() <= 300)
        too_long += "/.";
    const std::string missing = (directory / "missing").string();
    // The four failing inputs are a missing subfolder, an empty string, null and the over-long
    // path.
    const char* const paths[] = {missing.c_str(), "", nullptr, too_long.c_str()};
    for (const char* path : paths) {
        // SCOPED_TRACE cannot print a null pointer, so null is shown as the text "null".
        SCOPED_TRACE(path ? path : "null");
        // Counting before the call means each path must add exactly one new error line.
        std::size_t errors = lines_saying("Failed to open the current directory!").size();
        EXPECT_TRUE(scan(path).empty());
        auto error = lines_saying("Failed to open the current directory!");
        ASSERT_EQ(error.size(), errors + 1);
        EXPECT_EQ(error.back().level, ORU_LOG_ERROR);
        EXPECT_EQ(error.back().file, "kernel_file");
        EXPECT_EQ(error.back().function, "get_module_list");
    }
}

class LibraryPath : public InitialisedKernel {
protected:
    void SetUp() override
    {
        InitialisedKernel::SetUp();
        get_shared_library_path = service<kx_get_shared_library_path_fn>("get_shared_library_path");
        // The expected directory comes independently from the platform helper for the same library
        // handle.
        directory = platform::module_directory(library.handle());
    }

    kx_get_shared_library_path_fn get_shared_library_path = nullptr;
    std::string directory;
};

TEST_F(LibraryPath, AnswersTheLibrarysDirectoryWithoutSeparator)
{
    char path[1024];
    ASSERT_TRUE(get_shared_library_path(library.handle(), path, sizeof path));
    EXPECT_EQ(std::string(path), directory);
    // Exactly one trace line must come from kernel_win for the single call above.
    auto called = lines_saying("called get_shared_library_path_win!");
    ASSERT_EQ(called.size(), 1u);
    EXPECT_EQ(called[0].file, "kernel_win");

    // The test program lies beside the kernel.
    ASSERT_TRUE(get_shared_library_path(nullptr, path, sizeof path));
    EXPECT_EQ(std::string(path), directory);
}

TEST_F(LibraryPath, TooSmallBufferFailsInsteadOfHandingBackACutPath)
{
    struct Case {
        int length;
        bool found;
        const char* expected;  // null: the buffer is left as it was
    };
    // Size plus one leaves room for the terminator: a 20-character directory gives 21, which
    // succeeds, while 20 fails.
    const int exact = static_cast<int>(directory.size()) + 1;
    // An expected "" means the call fails but writes an empty string; a null expectation, for
    // length 0 or -1, means the buffer is left untouched.
    const Case cases[] = {{exact, true, directory.c_str()}, {exact - 1, false, ""}, {3, false, ""},
                          {1, false, ""},                   {0, false, nullptr},    {-1, false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // The buffer is prefilled with 'x' and 8 spare bytes, so an untouched buffer can be told
        // apart from an emptied one.
        std::vector<char> path(directory.size() + 8, 'x');
        // c.length, not the vector's real size, is passed, so the function must keep to the length
        // it is given.
        EXPECT_EQ(get_shared_library_path(library.handle(), path.data(), c.length), c.found);
        if (c.expected)
            EXPECT_STREQ(path.data(), c.expected);
        else
            EXPECT_EQ(path[0], 'x');
    }
    // A null buffer fails even with a positive length.
    EXPECT_FALSE(get_shared_library_path(library.handle(), nullptr, 16));
}

TEST_F(InitialisedKernel, LoadsModulesAndLooksUpTheirFunctionsWithTraceLines)
{
    auto load_module = service<kx_load_module_fn>("load_module");
    auto get_module_function = service<kx_get_module_function_fn>("get_module_function");
    auto unload_module = service<kx_unload_module_fn>("unload_module");
    const std::string logger_file = platform::module_file_name("kexon_oru_logger");

    void* logger = load_module(logger_file.c_str());
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(lines_saying("Loading module: " + logger_file).size(), 1u);
    EXPECT_EQ(lines_saying("called load_modulewin!").size(), 1u);

    EXPECT_NE(get_module_function(logger, "oru_log"), nullptr);
    EXPECT_EQ(get_module_function(logger, "no_such_function"), nullptr);
    char handle[32];
    // The trace line must print the whole pointer in hex, so the handle is formatted through
    // uintptr_t with PRIxPTR.
    std::snprintf(handle, sizeof handle, "%" PRIxPTR, reinterpret_cast<std::uintptr_t>(logger));
    EXPECT_EQ(lines_saying(std::string("Getting module function: oru_log for module ") + handle).size(), 1u)
        << "the whole 64-bit handle is printed";

    EXPECT_EQ(unload_module(logger), KX_OK);
    EXPECT_EQ(lines_saying("Unloading module!").size(), 1u);
    // Unloading null answers 1 and loading an unknown name answers null.
    EXPECT_EQ(unload_module(nullptr), 1);
    EXPECT_EQ(load_module("no_such_module"), nullptr);
}

}  // namespace
