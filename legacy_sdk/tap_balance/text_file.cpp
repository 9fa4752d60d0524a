/*
 * Reads a table file whole into a string and writes one by first writing a new file beside it,
 * then handing it to platform::replace_file to take the old file's place. open_file wraps fopen in
 * a unique_ptr whose deleter is fclose, so the read path closes its file on every return.
 */
#include "legacy_sdk/tap_balance/text_file.h"

#include "platform/directory.h"

#include <cstdio>
#include <memory>
#include <random>

namespace tap_balance {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File open_file(const std::string& path, const char* mode)
{
    return File(std::fopen(path.c_str(), mode), std::fclose);
}

}  // namespace

std::optional<std::string> read_table_file(const std::string& path)
{
    File file = open_file(path, "rb");
    if (!file)
        return std::nullopt;
    std::string text;
    char chunk[4096];
    // The loop ends when fread returns 0, which happens both at end of file and on an error;
    // ferror below tells the two apart.
    while (std::size_t read = std::fread(chunk, 1, sizeof chunk, file.get())) {
        text.append(chunk, read);
        if (text.size() > static_cast<std::size_t>(max_table_file_bytes))
            return std::nullopt;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    return text;
}

bool write_table_file(const std::string& path, const std::string& text)
{
    // A name of its own, so that two writers of one table never share the new file.
    char suffix[16];
    // The suffix is a dot, eight hex digits and ".new", 13 characters plus the NUL, so it fits in
    // 16 bytes.
    std::snprintf(suffix, sizeof suffix, ".%08x.new", static_cast<unsigned>(std::random_device()()));
    const std::string fresh = path + suffix;
    std::FILE* file = std::fopen(fresh.c_str(), "w");
    if (!file)
        return false;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    bool closed = std::fclose(file) == 0;
    if (written && closed && platform::replace_file(fresh, path))
        return true;
    // On any failure the new file is removed and path is left as it was.
    std::remove(fresh.c_str());
    return false;
}

}  // namespace tap_balance
