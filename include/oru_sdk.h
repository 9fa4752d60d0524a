// The legacy library oru_sdk as an application sees it: images, their colour
// form, and the ids and codes of its interfaces.
//
// Images belong to the camera's image pool. The application receives them from
// the camera and gives them back; it never deletes one.
#pragma once

#include <cstddef>
#include <cstdint>

class ICameraInterface;

// Codes of the last error (0 to 17); camera-interface codes and 19 (colour
// steps skipped) are passed on as they are.
enum OruError : std::uint32_t {
    ORU_NO_ERROR = 0,
    ORU_ERROR_UNSUPPORTED = 1,
    ORU_ERROR_PARAMETER_UNSUPPORTED = 2,
    ORU_ERROR_INVALID_ROI = 3,
    ORU_ERROR_INVALID_BINNING = 4,
    ORU_ERROR_INVALID_PARAMETER = 5,
    ORU_ERROR_INVALID_PARAMETER_SIZE = 6,
    ORU_ERROR_PARAMETER_UNDERFLOW = 7,
    ORU_ERROR_PARAMETER_OVERFLOW = 8,
    ORU_ERROR_CAMERA_COMM_FAILURE = 9,
    ORU_ERROR_CAMERA_INVALID_DATA = 10,
    ORU_ERROR_NULL_POINTER_SUPPLIED = 11,
    ORU_ERROR_CAMERA_INVALID_DATA_SIZE_OR_TYPE = 12,
    ORU_ERROR_INVALID_NUMBER_OF_IMAGE_BUFFERS = 13,
    ORU_ERROR_IMAGE_BUFFER_ALLOCATION_FAILURE = 14,
    ORU_ERROR_TOO_MANY_IMAGE_BUFFERS = 15,
    ORU_ERROR_INVALID_BINNING_SELECTION = 16,
    ORU_ERROR_UNKNOWN = 17
};

// One image of a camera's pool: a 16-bit sample buffer, row-major with a row
// stride of width samples (12-bit packed camera data until post-processing
// unpacks it). Buffers are page-aligned.
class OruImage {
public:
    OruImage(const OruImage&) = delete;
    OruImage& operator=(const OruImage&) = delete;

    std::uint32_t width = 0;            // 8: pixels per line
    std::uint32_t height = 0;           // 12: lines
    std::uint32_t bits_per_pixel = 0;   // 16: significant bits of a sample
    std::uint32_t bytes_per_pixel = 0;  // 20
    std::uint32_t pixel_count = 0;      // 24: width x height as allocated
    std::uint32_t byte_count = 0;       // 28: pixel_count x bytes_per_pixel
    std::uint32_t image_number = 0;     // 32: the frame number the camera gave it
    std::uint32_t reserved_36 = 0;
    std::uint16_t* pixel_buffer = nullptr;  // 40
    std::uint16_t* color_buffer = nullptr;  // 48: interleaved colour output, null until used
    std::uint32_t buffer_size = 0;          // 56: bytes of pixel_buffer
    std::uint32_t color_byte_count = 0;     // 60: bytes of colour output in color_buffer
    // The format the image was taken with.
    std::uint32_t x_bin = 0;            // 64
    std::uint32_t y_bin = 0;            // 68
    std::uint32_t x_origin = 0;         // 72
    std::uint32_t y_origin = 0;         // 76
    std::uint32_t x_pixels = 0;         // 80
    std::uint32_t y_pixels = 0;         // 84
    std::uint32_t exposure_ms = 0;      // 88
    std::uint32_t color_buffer_capacity = 0;  // 92: bytes allocated for color_buffer
    // Millisecond clock stamps: set pending, handed out, and the wait between them.
    std::uint32_t pending_time_ms = 0;  // 96
    std::uint32_t taken_time_ms = 0;    // 100
    std::uint32_t pending_ms = 0;       // 104
    std::uint8_t reserved_108[52]{};

protected:
    OruImage() = default;
    virtual ~OruImage() = default;  // the pool deletes its images
};

// An image with the three 16-bit colour planes of the demosaic's vector road.
class OruColorImage : public OruImage {
public:
    struct Planes {
        std::uint16_t* plane0 = nullptr;
        std::uint16_t* plane1 = nullptr;
        std::uint16_t* plane2 = nullptr;
        std::uint64_t sample_count = 0;  // samples in each plane
    };

    Planes planes;  // 160

protected:
    OruColorImage() = default;
    ~OruColorImage() override = default;
};

static_assert(sizeof(OruImage) == 160);
static_assert(sizeof(OruColorImage) == 192);
