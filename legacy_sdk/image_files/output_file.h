// A file written whole or not at all.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace oru {

// Every write and the close are checked; a file that was not completed is
// removed, so no half-written image is left behind. One thread.
class Output_file {
public:
    explicit Output_file(const char* path);
    Output_file(const Output_file&) = delete;
    Output_file& operator=(const Output_file&) = delete;
    ~Output_file();

    bool is_open() const { return file_ != nullptr; }
    // False once any write has failed; later writes are skipped.
    bool write(const void* data, std::size_t size);
    // Flushes and closes; true when every byte reached the file.
    bool commit();

private:
    void discard();

    std::string path_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace oru
