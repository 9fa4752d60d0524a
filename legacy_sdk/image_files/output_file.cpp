#include "image_files/output_file.h"

#include "platform/directory.h"

namespace oru {

Output_file::Output_file(const char* path) : path_(path), file_(std::fopen(path, "wb")) {}

Output_file::~Output_file()
{
    if (file_ != nullptr) discard();
}

bool Output_file::write(const void* data, std::size_t size)
{
    if (file_ == nullptr || failed_) return false;
    failed_ = std::fwrite(data, 1, size, file_) != size;
    return !failed_;
}

bool Output_file::commit()
{
    if (file_ == nullptr) return false;
    if (failed_) {
        discard();
        return false;
    }
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) {
        failed_ = true;
        discard();
    }
    return closed;
}

void Output_file::discard()
{
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    // Only a regular file is ours to remove: a device such as /dev/full stays.
    // The path goes to the system as the caller gave it, 8-bit text unchanged.
    platform::remove_regular_file(path_);
}

}  // namespace oru
