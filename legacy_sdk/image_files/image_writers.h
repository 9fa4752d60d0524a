// 16-bit greyscale TIFF and PNG files. Touch only their arguments: any thread.
#pragma once

#include "image_files/grey16_image.h"

namespace oru {

// Uncompressed little-endian TIFF, one strip.
Write_error write_tiff16(const char* path, const Grey16_image& image);

// Greyscale 16-bit PNG, one zlib stream of unfiltered rows.
Write_error write_png16(const char* path, const Grey16_image& image);

}  // namespace oru
