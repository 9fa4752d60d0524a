// Files for the file tests: a scratch folder that stands in for the user's
// local application-data folder, whole-file reads and writes, and a process
// locale whose decimal separator is a comma.
#pragma once

#include "platform/directory.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A fresh folder below the working directory, named after the running test,
// that local_app_data_folder() answers while the object lives.
class Scratch_app_data {
public:
    Scratch_app_data()
        : root_(platform::absolute_path(std::string("scratch_") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        platform::set_local_app_data_override(root_);
    }
    ~Scratch_app_data()
    {
        platform::set_local_app_data_override("");
        std::filesystem::remove_all(root_);
    }
    Scratch_app_data(const Scratch_app_data&) = delete;
    Scratch_app_data& operator=(const Scratch_app_data&) = delete;

    const std::string& root() const { return root_; }
    std::string user_file(const std::string& name) const
    {
        return platform::join_path(platform::join_path(root_, "ORU"), name);
    }

private:
    std::string root_;
};

inline std::string file_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Text as a file written in text mode holds it: "\r\n" line ends on Windows.
inline std::string platform_lines(const std::string& text)
{
#ifdef _WIN32
    std::string lines;
    for (char c : text)
        lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return lines;
#else
    return text;
#endif
}

// A locale whose decimal separator is a comma, when the system has one, for one scope.
class Comma_locale {
public:
    Comma_locale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "de-DE", "German"}) {
            if (std::setlocale(LC_ALL, name)) {
                active_ = *std::localeconv()->decimal_point == ',';
                break;
            }
        }
    }
    ~Comma_locale() { std::setlocale(LC_ALL, "C"); }
    Comma_locale(const Comma_locale&) = delete;
    Comma_locale& operator=(const Comma_locale&) = delete;
    bool active() const { return active_; }

private:
    bool active_ = false;
};
