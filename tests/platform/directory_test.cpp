/*
 * Tests the platform file-system helpers: listing a directory through a per-entry callback with
 * each entry's kind, making paths absolute, creating nested directories, joining paths and
 * overriding the local app data folder. Scratch_folder gives the creation tests a folder that is
 * removed both before and after use.
 */
#include "platform/directory.h"
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

TEST(Directory, ListsTheProgramsOwnDirectoryWithKinds)
{
    std::string executable = platform::module_path(nullptr);
    // The program's own path, cut at its last slash or backslash, gives the folder where the
    // logger library is expected.
    std::string directory = executable.substr(0, executable.find_last_of("\\/"));
    std::map<std::string, platform::EntryKind> entries;
    ASSERT_TRUE(platform::list_directory(directory, [&](const std::string& name, platform::EntryKind kind) {
        // The callback runs once per entry; the map keeps the kind reported for each name.
        entries[name] = kind;
    }));
    EXPECT_EQ(entries[platform::module_file_name("kexon_oru_logger")], platform::EntryKind::regular_file);
    // The listing includes the "." entry, reported as a directory.
    EXPECT_EQ(entries["."], platform::EntryKind::directory);
}

TEST(Directory, MissingDirectoryFailsWithoutVisiting)
{
    int visits = 0;
    // A missing path and an empty path both fail, and the visitor is never called.
    EXPECT_FALSE(platform::list_directory("no/such/directory", [&](const std::string&, platform::EntryKind) { ++visits; }));
    EXPECT_FALSE(platform::list_directory("", [&](const std::string&, platform::EntryKind) { ++visits; }));
    EXPECT_EQ(visits, 0);
}

TEST(Directory, RelativePathsBecomeAbsolute)
{
    std::string here = platform::current_directory();
    ASSERT_FALSE(here.empty());
    std::string absolute = platform::absolute_path("child");
    // A relative name resolves below the current directory, while an empty path stays empty.
    EXPECT_EQ(absolute.substr(0, here.size()), here);
    EXPECT_NE(absolute.find("child"), std::string::npos);
    EXPECT_EQ(platform::absolute_path(""), "");
}

namespace {

// A fresh folder below the working directory, removed again with everything in it.
class Scratch_folder {
public:
    explicit Scratch_folder(const char* name) : path_(platform::absolute_path(name))
    {
        // Clears whatever an earlier, aborted run left under this name.
        std::filesystem::remove_all(path_);
    }
    ~Scratch_folder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

TEST(Directory, CreatesMissingParentsAndKnowsDirectories)
{
    Scratch_folder scratch("directory_test_scratch");
    std::string nested = platform::join_path(platform::join_path(scratch.path(), "a"), "b");
    EXPECT_FALSE(platform::is_directory(nested));
    EXPECT_TRUE(platform::create_directories(nested));
    EXPECT_TRUE(platform::is_directory(nested));
    // Creating a directory that already exists still counts as success.
    EXPECT_TRUE(platform::create_directories(nested));
    EXPECT_FALSE(platform::create_directories(""));
    EXPECT_FALSE(platform::is_directory(""));
}

TEST(Directory, AFileIsNoDirectoryAndNoParent)
{
    Scratch_folder scratch("directory_test_file");
    ASSERT_TRUE(platform::create_directories(scratch.path()));
    std::string file = platform::join_path(scratch.path(), "plain");
    // The temporary stream writes and closes at the end of the statement, so the file exists
    // before the checks.
    std::ofstream(file) << "x";
    EXPECT_FALSE(platform::is_directory(file));
    // An existing file cannot be created as a directory, nor can anything below it.
    EXPECT_FALSE(platform::create_directories(file));
    EXPECT_FALSE(platform::create_directories(platform::join_path(file, "below")));
}

TEST(Directory, PathsJoinWithThePlatformSeparator)
{
#ifdef _WIN32
    EXPECT_EQ(platform::join_path("C:\\Users", "x.txt"), "C:\\Users\\x.txt");
#else
    EXPECT_EQ(platform::join_path("/home/u", "x.txt"), "/home/u/x.txt");
#endif
}

TEST(Directory, LocalAppDataFolderCanBeChosenByTheEnvironment)
{
    std::string standard = platform::local_app_data_folder();
    EXPECT_FALSE(standard.empty());
    // An override replaces the standard folder, and an empty override brings the standard one
    // back.
    platform::set_local_app_data_override("chosen folder");
    EXPECT_EQ(platform::local_app_data_folder(), "chosen folder");
    platform::set_local_app_data_override("");
    EXPECT_EQ(platform::local_app_data_folder(), standard);
}
