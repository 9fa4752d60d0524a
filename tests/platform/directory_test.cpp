#include "platform/directory.h"
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <map>

TEST(Directory, ListsTheProgramsOwnDirectoryWithKinds)
{
    std::string executable = platform::module_path(nullptr);
    std::string directory = executable.substr(0, executable.find_last_of("\\/"));
    std::map<std::string, platform::EntryKind> entries;
    ASSERT_TRUE(platform::list_directory(directory, [&](const std::string& name, platform::EntryKind kind) {
        entries[name] = kind;
    }));
    EXPECT_EQ(entries[platform::module_file_name("kexon_oru_logger")], platform::EntryKind::regular_file);
    EXPECT_EQ(entries["."], platform::EntryKind::directory);
}

TEST(Directory, MissingDirectoryFailsWithoutVisiting)
{
    int visits = 0;
    EXPECT_FALSE(platform::list_directory("no/such/directory", [&](const std::string&, platform::EntryKind) { ++visits; }));
    EXPECT_FALSE(platform::list_directory("", [&](const std::string&, platform::EntryKind) { ++visits; }));
    EXPECT_EQ(visits, 0);
}

TEST(Directory, RelativePathsBecomeAbsolute)
{
    std::string here = platform::current_directory();
    ASSERT_FALSE(here.empty());
    std::string absolute = platform::absolute_path("child");
    EXPECT_EQ(absolute.substr(0, here.size()), here);
    EXPECT_NE(absolute.find("child"), std::string::npos);
    EXPECT_EQ(platform::absolute_path(""), "");
}
