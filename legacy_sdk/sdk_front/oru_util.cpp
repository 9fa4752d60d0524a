// OruUtil: the SDK's image-file writers, one static object for the whole process.
#include <cstdint>

#include "image_files/image_writers.h"
#include "logging/oru_log.h"
#include "oru_sdk.h"

namespace oru {
namespace {

using Writer = Write_error (*)(const char* path, const Grey16_image& image);

Grey16_image grey16_view(const OruImage& image)
{
    return {image.width, image.height, image.bytes_per_pixel,
            reinterpret_cast<const std::uint8_t*>(image.pixel_buffer), image.buffer_size};
}

// Writes and logs a failure once; true when the whole file was written.
bool write_image(Writer writer, const char* format, const char* path, OruImage* image)
{
    if (path == nullptr) {
        ORU_LOG(class_logger("OruUtil"), log_error, "***ERROR***: %s file not written: no file name", format);
        return false;
    }
    const Write_error error = image != nullptr ? writer(path, grey16_view(*image)) : Write_error::bad_image;
    if (error == Write_error::none) return true;
    // Not the "ORU_SDK" logger: oru_destroy_sdk frees that one while writers may run on other threads.
    ORU_LOG(class_logger("OruUtil"), log_error, "***ERROR***: %s file %s not written: %s", format, path,
            write_error_text(error));
    return false;
}

// Thread contract: any thread; it touches only its arguments.
class OruUtilImpl final : public OruUtil {
public:
    constexpr OruUtilImpl() = default;

    bool WriteTiff16(const char* path, OruImage* image) override { return write_image(write_tiff16, "TIFF", path, image); }
    bool WritePng16(const char* path, OruImage* image) override { return write_image(write_png16, "PNG", path, image); }
};

// Made before any code runs and never freed while the library is loaded.
constinit OruUtilImpl util_impl;

}  // namespace
}  // namespace oru

OruUtil* OruSDK::GetUtil() { return &oru::util_impl; }
