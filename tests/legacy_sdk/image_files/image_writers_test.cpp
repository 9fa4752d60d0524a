/*
 * Checks the 16-bit greyscale TIFF and PNG writers: a byte-exact TIFF, RowsPerStrip's type by
 * height, PNG chunk layout with CRCs recomputed bit by bit and the IDAT inflated by png_reader.h,
 * a decode round trip, external readers off Windows, and the refusal and failure paths run for
 * both writers. Each case works in its own temporary folder, made in SetUp and removed in
 * TearDown.
 */
#include "image_files/image_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/legacy_sdk/image_files/png_reader.h"

namespace {

namespace fs = std::filesystem;
using oru::Grey16_image;
using oru::Write_error;

// Reads the whole file as bytes; a missing file yields an empty vector, which then fails the
// comparison.
std::vector<std::uint8_t> read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Wraps 16-bit samples as a Grey16_image of width × height, 2 bytes per sample and a byte count
// twice the sample count; the bytes keep host order.
Grey16_image image_of(const std::vector<std::uint16_t>& samples, std::uint32_t width, std::uint32_t height)
{
    return {width, height, 2, reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * 2};
}

// Reads the big-endian 32-bit values PNG uses for chunk lengths and CRCs.
std::uint32_t big_endian32(const std::uint8_t* at)
{
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// Bit by bit, as the PNG standard defines it.
std::uint32_t reference_crc32(const std::uint8_t* data, std::size_t size)
{
    // Starts from all ones and inverts at the end; 0u - (crc & 1u) is all ones when the low bit is
    // set and 0 otherwise, so the constant is XORed in only after shifting out a 1.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

class ImageWriters : public testing::Test {
protected:
    // Parameterised suite names contain '/' (e.g. BothFormats/WriterFailures), replaced so the
    // name makes a single folder.
    void SetUp() override
    {
        // One folder per case: CTest runs cases as parallel processes.
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("oru_image_files_") + test->test_suite_name() + "_" + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder_ = fs::temp_directory_path() / name;
        fs::create_directories(folder_);
    }
    // remove_all clears the folder and everything the case wrote into it.
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const char* name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

TEST_F(ImageWriters, TiffOfA2x2ImageHasTheExactBytes)
{
    // The pixel buffer is copied as is, so on a little-endian host 0x0102 ends as 02 01, matching
    // the "II" byte order.
    const std::vector<std::uint16_t> samples = {0x0102, 0x0304, 0xA0B0, 0xFFFF};
    ASSERT_EQ(oru::write_tiff16(path("a.tif").c_str(), image_of(samples, 2, 2)), Write_error::none);

    // Offsets follow from the layout: 8-byte header, 2-byte count, 14 × 12-byte entries and a
    // 4-byte link end at 182, where the two 8-byte resolution values sit, putting the pixels at
    // 198.
    const std::vector<std::uint8_t> expected = {
        0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,  // "II", 42, directory at 8
        0x0E, 0x00,                                      // 14 entries
        0xFE, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // NewSubfileType
        0x1C, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // PlanarConfiguration
        0x00, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // ImageWidth
        0x01, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // ImageLength
        0x02, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,  // BitsPerSample
        0x03, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // Compression
        0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // Photometric
        0x11, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0xC6, 0x00, 0x00, 0x00,  // StripOffsets 198
        0x15, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // SamplesPerPixel
        0x16, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // RowsPerStrip, SHORT
        0x17, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,  // StripByteCounts
        0x1A, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0xB6, 0x00, 0x00, 0x00,  // XResolution at 182
        0x1B, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0xBE, 0x00, 0x00, 0x00,  // YResolution at 190
        0x28, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // ResolutionUnit
        0x00, 0x00, 0x00, 0x00,                                                  // no next directory
        0x80, 0x4F, 0x12, 0x00, 0xE8, 0x03, 0x00, 0x00,                          // 1200000 / 1000
        0x80, 0x4F, 0x12, 0x00, 0xE8, 0x03, 0x00, 0x00,
        0x02, 0x01, 0x04, 0x03, 0xB0, 0xA0, 0xFF, 0xFF,  // the pixel buffer unchanged
    };
    EXPECT_EQ(read_file(path("a.tif")), expected);
}

// RowsPerStrip (the tenth entry) is a SHORT wherever the height fits one.
TEST_F(ImageWriters, RowsPerStripIsAShortUnlessTheHeightNeedsALong)
{
    struct Height_case {
        std::uint32_t height;
        std::uint8_t type;
    };
    const Height_case cases[] = {{1, 0x03}, {65535, 0x03}, {65536, 0x04}, {70000, 0x04}};
    // Entry 10 starts after the 8-byte header, the 2-byte count and nine 12-byte entries: 10 + 9 ×
    // 12 = 118.
    constexpr std::size_t entry = 10 + 9 * 12;
    for (const Height_case& c : cases) {
        const std::vector<std::uint16_t> samples(c.height, 1);
        ASSERT_EQ(oru::write_tiff16(path("h.tif").c_str(), image_of(samples, 1, c.height)), Write_error::none);
        const std::vector<std::uint8_t> file = read_file(path("h.tif"));
        ASSERT_GT(file.size(), entry + 12) << c.height;
        // The value field holds the height little-endian; 70000 = 0x011170 gives 70 11 01, and a
        // SHORT leaves the upper two bytes 0.
        const std::vector<std::uint8_t> expected = {0x16, 0x01, c.type, 0x00, 0x01, 0x00, 0x00, 0x00,
                                                    static_cast<std::uint8_t>(c.height),
                                                    static_cast<std::uint8_t>(c.height >> 8),
                                                    static_cast<std::uint8_t>(c.height >> 16), 0x00};
        EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + entry, file.begin() + entry + 12), expected) << c.height;
    }
}

TEST_F(ImageWriters, PngOfOneSampleHoldsItsFilteredRowAndValidChunks)
{
    const std::vector<std::uint16_t> samples = {0x1234};
    ASSERT_EQ(oru::write_png16(path("a.png").c_str(), image_of(samples, 1, 1)), Write_error::none);
    const std::vector<std::uint8_t> file = read_file(path("a.png"));
    // 57 bytes is a PNG with an empty IDAT: 8 signature, 25 IHDR, 12 IDAT overhead and 12 IEND;
    // the IDAT length read at 33 must account for the rest.
    ASSERT_GE(file.size(), 57u);
    const std::uint32_t length = big_endian32(&file[33]);
    ASSERT_EQ(file.size(), length + 57u);

    // Signature, IHDR length 13, width 1, height 1, bit depth 16, then colour type, compression,
    // filter and interlace all 0, which is greyscale.
    const std::vector<std::uint8_t> header = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                                              'I',  'H',  'D',  'R',  0,    0,    0,    1,    0, 0, 0, 1,
                                              16,   0,    0,    0,    0};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
    // The IHDR CRC covers its type and data, 4 + 13 = 17 bytes from offset 12, and sits at 29.
    EXPECT_EQ(big_endian32(&file[29]), reference_crc32(&file[12], 17));
    EXPECT_EQ(std::string(file.begin() + 37, file.begin() + 41), "IDAT");
    // Each CRC covers chunk type plus data, hence length + 4 from the IDAT type at 37; IEND has
    // length 0, so its CRC covers only "IEND".
    EXPECT_EQ(big_endian32(&file[41 + length]), reference_crc32(&file[37], length + 4));
    EXPECT_EQ(big_endian32(&file[45 + length]), 0u);
    EXPECT_EQ(std::string(file.begin() + 49 + length, file.begin() + 53 + length), "IEND");
    EXPECT_EQ(big_endian32(&file[53 + length]), reference_crc32(&file[49 + length], 4));

    // The single row inflates to filter byte 0 followed by the sample big-endian, 12 34, whatever
    // the host order.
    EXPECT_EQ(inflate_zlib(&file[41], static_cast<int>(length)), (std::vector<std::uint8_t>{0x00, 0x12, 0x34}));
}

TEST_F(ImageWriters, PngDecodesToTheSamplesWritten)
{
    const std::uint32_t width = 37, height = 5;
    std::vector<std::uint16_t> samples(width * height);
    // i × 977 + 3 truncated to 16 bits makes neighbouring samples and rows differ.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 977 + 3);
    ASSERT_EQ(oru::write_png16(path("b.png").c_str(), image_of(samples, width, height)), Write_error::none);
    int decoded_width = 0, decoded_height = 0;
    // The decoded samples and dimensions must equal what was written.
    EXPECT_EQ(decode_png16(read_file(path("b.png")), &decoded_width, &decoded_height), samples);
    EXPECT_EQ(decoded_width, 37);
    EXPECT_EQ(decoded_height, 5);
}

#if !defined(_WIN32)
// The reference readers of each format accept what is written; a tall TIFF
// needs RowsPerStrip as a LONG.
TEST_F(ImageWriters, FilesPassTheReferenceReaders)
{
    const std::uint32_t width = 3, height = 70000;
    // 3 × 70000 = 210000 samples; a height above 65535 forces RowsPerStrip to a LONG for tiffinfo
    // to report 70000.
    std::vector<std::uint16_t> samples(std::size_t{width} * height, 0x4321);
    ASSERT_EQ(oru::write_tiff16(path("tall.tif").c_str(), image_of(samples, width, height)), Write_error::none);
    ASSERT_EQ(oru::write_png16(path("tall.png").c_str(), image_of(samples, width, height)), Write_error::none);
    const std::string dump = path("dump.txt");
    // Needs tiffinfo and pngcheck on the PATH; a missing tool gives a nonzero exit and fails the
    // case.
    ASSERT_EQ(std::system(("tiffinfo " + path("tall.tif") + " > " + dump + " 2>&1").c_str()), 0);
    const std::vector<std::uint8_t> info = read_file(dump);
    EXPECT_NE(std::string(info.begin(), info.end()).find("Rows/Strip: 70000"), std::string::npos);
    EXPECT_EQ(std::system(("pngcheck -q " + path("tall.png") + " > /dev/null 2>&1").c_str()), 0);
}
#endif

using Writer = Write_error (*)(const char*, const Grey16_image&);

// An image a writer must reject, with the error it must return.
struct Refusal {
    const char* name;
    Grey16_image image;
    Write_error expected;
};

const std::vector<std::uint16_t> four_samples(4, 7);
const auto* four = reinterpret_cast<const std::uint8_t*>(four_samples.data());

// larger_than_its_buffer asks 2 × 3 × 2 = 12 bytes of an 8-byte buffer; size_overflowing_32_bits
// has 0x10000 × 0x10000 = 2^32 pixels, which wraps to 0 in 32 bits.
const Refusal refusals[] = {
    {"no_pixels", {2, 2, 2, nullptr, 8}, Write_error::bad_image},
    {"eight_bit", {2, 2, 1, four, 8}, Write_error::bad_image},
    {"no_width", {0, 2, 2, four, 8}, Write_error::bad_image},
    {"no_height", {2, 0, 2, four, 8}, Write_error::bad_image},
    {"larger_than_its_buffer", {2, 3, 2, four, 8}, Write_error::bad_image},
    {"size_overflowing_32_bits", {0x10000, 0x10000, 2, four, 8}, Write_error::bad_image},
};

// Combines ImageWriters' per-case folder with a writer parameter, so each case runs for both
// formats.
class WriterFailures : public ImageWriters, public testing::WithParamInterface<Writer> {};

TEST_P(WriterFailures, BadImagesAreRefusedAndLeaveNoFile)
{
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // The same path serves every refusal, so the exists check also shows that no earlier
        // refusal left a file.
        EXPECT_EQ(GetParam()(path("bad.img").c_str(), refusal.image), refusal.expected);
        EXPECT_FALSE(fs::exists(path("bad.img")));
    }
}

TEST_P(WriterFailures, UncreatableFilesAreReported)
{
    const Grey16_image image = image_of(four_samples, 2, 2);
    // First a path inside a folder that does not exist, then the case folder itself as the file
    // name; both must fail, and the folder must survive.
    EXPECT_EQ(GetParam()(path("missing/folder/a.img").c_str(), image), Write_error::create_failed);
    EXPECT_EQ(GetParam()(folder_.string().c_str(), image), Write_error::create_failed);
    EXPECT_TRUE(fs::is_directory(folder_));
}

#if !defined(_WIN32)
// /dev/full takes the open and fails the writes, as a full disk does; being
// no regular file, it is not removed.
TEST_P(WriterFailures, AFullDiskFailsTheWrite)
{
    const Grey16_image image = image_of(four_samples, 2, 2);
    EXPECT_EQ(GetParam()("/dev/full", image), Write_error::write_failed);
    EXPECT_TRUE(fs::exists("/dev/full"));
}
#endif

// The name generator gives the instances the suffixes Tiff and Png instead of index numbers.
INSTANTIATE_TEST_SUITE_P(BothFormats, WriterFailures, testing::Values(&oru::write_tiff16, &oru::write_png16),
                         [](const testing::TestParamInfo<Writer>& info) {
                             return info.param == &oru::write_tiff16 ? std::string("Tiff") : std::string("Png");
                         });

}  // namespace
