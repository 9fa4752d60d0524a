// Applications and camera-interface libraries read image records by offset.
#include "include/oru_sdk.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Adds no members, so field offsets measured from its start are those of OruColorImage.
struct Image : OruColorImage {};

// Byte distance from the record's start to the field; width at 8 leaves the first 8 bytes to the
// table pointer on a 64-bit build.
std::ptrdiff_t offset_in(const Image& image, const void* field)
{
    return static_cast<const char*>(field) - reinterpret_cast<const char*>(&image);
}

TEST(ImageRecordLayout, FieldsSitAtTheirOffsetsBehindTheTablePointer)
{
    Image image;
    struct Field {
        const char* name;
        std::ptrdiff_t expected;
        const void* address;
    };
    // Only the listed fields are pinned; the bytes after x_bin up to 88 and after pending_time_ms
    // up to 160 are not checked.
    const Field fields[] = {
        {"width", 8, &image.width},
        {"height", 12, &image.height},
        {"bits_per_pixel", 16, &image.bits_per_pixel},
        {"bytes_per_pixel", 20, &image.bytes_per_pixel},
        {"pixel_count", 24, &image.pixel_count},
        {"byte_count", 28, &image.byte_count},
        {"image_number", 32, &image.image_number},
        {"pixel_buffer", 40, &image.pixel_buffer},
        {"color_buffer", 48, &image.color_buffer},
        {"buffer_size", 56, &image.buffer_size},
        {"x_bin", 64, &image.x_bin},
        {"exposure_ms", 88, &image.exposure_ms},
        {"pending_time_ms", 96, &image.pending_time_ms},
        {"planes", 160, &image.planes},
    };
    for (const Field& field : fields)
        EXPECT_EQ(offset_in(image, field.address), field.expected) << field.name;
}

TEST(ImageRecordLayout, ANewImageHoldsNoBuffers)
{
    // A new record must hold null buffer pointers, no samples in its planes and zero width.
    Image image;
    EXPECT_EQ(image.pixel_buffer, nullptr);
    EXPECT_EQ(image.color_buffer, nullptr);
    EXPECT_EQ(image.planes.plane0, nullptr);
    EXPECT_EQ(image.planes.sample_count, 0u);
    EXPECT_EQ(image.width, 0u);
}

}  // namespace
