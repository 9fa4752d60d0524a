// OruUtil, reached through the SDK object: 16-bit TIFF and PNG files written
// whole or not at all, and each failure logged once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kexon_oru_logger.h"
#include "tests/legacy_sdk/sdk_front/sdk_fixture.h"
#include "tests/legacy_sdk/support/captured_log.h"

namespace {

namespace fs = std::filesystem;

// A pool image as the writers see it: geometry and a 16-bit sample buffer.
class Test_image : public OruImage {
public:
    // Geometry and buffer are set independently, so a failure case can describe an image larger
    // than its buffer. buffer_size counts bytes, two per sample.
    Test_image(std::uint32_t image_width, std::uint32_t image_height, std::uint32_t image_bytes_per_pixel,
               std::size_t buffer_samples)
        : samples_(buffer_samples)
    {
        width = image_width;
        height = image_height;
        bytes_per_pixel = image_bytes_per_pixel;
        // Each sample is i * 4099 + 17, truncated to 16 bits (sample 1 is 4116). The samples
        // differ, so a reordered copy would not match bytes().
        for (std::size_t i = 0; i < samples_.size(); ++i) samples_[i] = static_cast<std::uint16_t>(i * 4099 + 17);
        pixel_buffer = samples_.data();
        buffer_size = static_cast<std::uint32_t>(samples_.size() * 2);
    }

    // The sample buffer's raw bytes in host memory order, to compare with the pixel data written
    // to the file.
    std::vector<std::uint8_t> bytes() const
    {
        const auto* at = reinterpret_cast<const std::uint8_t*>(samples_.data());
        return {at, at + samples_.size() * 2};
    }

private:
    std::vector<std::uint16_t> samples_;
};

std::vector<std::uint8_t> read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes. A file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ImageFiles : public Sdk_fixture {
protected:
    // Each test starts from an empty folder, with leftovers of an earlier run removed, and the
    // destructor removes the folder again.
    ImageFiles()
        : folder_(fs::temp_directory_path() / folder_name())
    {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    ~ImageFiles() override { fs::remove_all(folder_); }

    // Goes through sdk(), which creates the SDK object on first use.
    OruUtil* util() { return sdk()->GetUtil(); }
    std::string path(const char* name) const { return (folder_ / name).string(); }

    // Exit status of a command, its output in output.
    int run(const std::string& command, std::string* output = nullptr) const
    {
        const fs::path captured = folder_ / "output.txt";
        // Both stdout and stderr go to output.txt in the test folder. The value returned is
        // std::system's raw status, compared with 0 for success.
        const int status = std::system((command + " > " + captured.string() + " 2>&1").c_str());
        if (output != nullptr) {
            const std::vector<std::uint8_t> text = read_file(captured);
            output->assign(text.begin(), text.end());
        }
        return status;
    }

    fs::path folder_;

private:
    // One folder per case: CTest runs cases as parallel processes.
    static std::string folder_name()
    {
        // Builds the folder name from the suite and test names. Parameterised names contain '/',
        // which becomes '_' so the name stays a single path component.
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("oru_sdk_front_") + test->test_suite_name() + "_" + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    }
};

// After destroy_sdk, sdk() creates a new object, yet its GetUtil returns the same pointer.
TEST_F(ImageFiles, UtilIsOneObjectForEverySdkObject)
{
    OruUtil* first = util();
    ASSERT_NE(first, nullptr);
    destroy_sdk();
    EXPECT_EQ(util(), first);
}

TEST_F(ImageFiles, TiffOfA2x2ImageIsTheHeaderAndThePixelsUnchanged)
{
    // A 2x2 image at 2 bytes per pixel fills the 4-sample buffer exactly: 8 pixel bytes follow a
    // 198-byte header that starts with the little-endian TIFF signature.
    Test_image image(2, 2, 2, 4);
    ASSERT_TRUE(util()->WriteTiff16(path("a.tif").c_str(), &image));
    const std::vector<std::uint8_t> file = read_file(path("a.tif"));
    ASSERT_EQ(file.size(), 198u + 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 4), (std::vector<std::uint8_t>{0x49, 0x49, 0x2A, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 198, file.end()), image.bytes());
}

#if !defined(_WIN32)
// libtiff and libpng accept what is written; a tall image needs RowsPerStrip as a LONG.
TEST_F(ImageFiles, FilesPassTheReferenceReaders)
{
    // 70000 rows exceed 65535, the largest SHORT, so RowsPerStrip must be stored as a LONG. A
    // single strip holds all the rows.
    Test_image image(5, 70000, 2, 5 * 70000);
    ASSERT_TRUE(util()->WriteTiff16(path("tall.tif").c_str(), &image));
    ASSERT_TRUE(util()->WritePng16(path("tall.png").c_str(), &image));
    std::string info;
    ASSERT_EQ(run("tiffinfo " + path("tall.tif"), &info), 0) << info;
    EXPECT_NE(info.find("Image Width: 5 Image Length: 70000"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 16"), std::string::npos) << info;
    std::string dump;
    ASSERT_EQ(run("tiffdump " + path("tall.tif"), &dump), 0) << dump;
    EXPECT_NE(dump.find("RowsPerStrip (278) LONG (4) 1<70000>"), std::string::npos) << dump;
    std::string check;
    EXPECT_EQ(run("pngcheck -v " + path("tall.png"), &check), 0) << check;
    EXPECT_NE(check.find("5 x 70000 image, 16-bit grayscale, non-interlaced"), std::string::npos) << check;
}
#endif

enum class Format { tiff, png };

struct Failure_case {
    const char* name;
    Format format;
    const char* path;  // relative to the test's folder unless absolute; null: no path
    int width, height, bytes_per_pixel, buffer_samples;  // width 0 with buffer -1: no image
};

constexpr int no_image = -1;

// Every case appears once per format, and case_name prefixes it with Tiff_ or Png_.
std::vector<Failure_case> failure_cases()
{
    std::vector<Failure_case> cases;
    for (Format format : {Format::tiff, Format::png}) {
        // Two cases fail on size. image_larger_than_its_buffer: 2x3 needs 6 samples but the buffer
        // holds 4. image_overflowing_32_bits: 65536 * 65536 * 2 bytes exceed 2^32.
        const std::vector<Failure_case> for_format = {
            {"no_image", format, "a.img", 2, 2, 2, no_image},
            {"no_path", format, nullptr, 2, 2, 2, 4},
            {"eight_bit_image", format, "a.img", 2, 2, 1, 4},
            {"empty_image", format, "a.img", 0, 2, 2, 4},
            {"image_larger_than_its_buffer", format, "a.img", 2, 3, 2, 4},
            {"image_overflowing_32_bits", format, "a.img", 0x10000, 0x10000, 2, 4},
            {"missing_folder", format, "missing/a.img", 2, 2, 2, 4},
            {"path_is_a_folder", format, ".", 2, 2, 2, 4},
#if !defined(_WIN32)
            // Nobody, not even root, creates files in /proc.
            {"read_only_folder", format, "/proc/oru_sdk_front_test.img", 2, 2, 2, 4},
            // Takes the open and fails the writes, as a full disk does.
            {"full_disk", format, "/dev/full", 2, 2, 2, 4},
#endif
        };
        cases.insert(cases.end(), for_format.begin(), for_format.end());
    }
    return cases;
}

std::string case_name(const testing::TestParamInfo<Failure_case>& info)
{
    return std::string(info.param.format == Format::tiff ? "Tiff_" : "Png_") + info.param.name;
}

class WriterFailures : public ImageFiles, public testing::WithParamInterface<Failure_case> {};

// Refused or failed writes answer false, leave no file behind and log one error.
TEST_P(WriterFailures, AnswerFalseLeaveNoFileAndLogOnce)
{
    const Failure_case& c = GetParam();
    // The image is built even for no_image, then with an empty buffer, but only then is null
    // passed instead of its address.
    Test_image image(static_cast<std::uint32_t>(c.width), static_cast<std::uint32_t>(c.height),
                     static_cast<std::uint32_t>(c.bytes_per_pixel),
                     c.buffer_samples == no_image ? 0 : static_cast<std::size_t>(c.buffer_samples));
    OruImage* given = c.buffer_samples == no_image ? nullptr : &image;
    const std::string file =
        c.path == nullptr ? std::string() : fs::path(c.path).is_absolute() ? std::string(c.path) : path(c.path);
    const char* file_path = c.path == nullptr ? nullptr : file.c_str();
    // Only a file that did not exist before must be absent afterwards. Paths such as /dev/full and
    // "." existed already.
    const bool existed = c.path != nullptr && fs::exists(file);

    Captured_log log;
    const bool written = c.format == Format::tiff ? util()->WriteTiff16(file_path, given)
                                                  : util()->WritePng16(file_path, given);
    EXPECT_FALSE(written);
    if (c.path != nullptr && !existed) {
        EXPECT_FALSE(fs::exists(file));
    }
    // The folder itself must survive, including after a failed write to ".".
    EXPECT_TRUE(fs::is_directory(folder_));
    int errors = 0;
    // Exactly one line at error level is expected, and it must come from the OruUtil module.
    for (const Captured_log::Line& line : log.lines()) {
        if (line.level != ORU_LOG_ERROR) continue;
        ++errors;
        EXPECT_EQ(line.module_id, "OruUtil");
    }
    EXPECT_EQ(errors, 1);
}

// ValuesIn evaluates failure_cases() once, when the suite is registered.
INSTANTIATE_TEST_SUITE_P(OneTable, WriterFailures, testing::ValuesIn(failure_cases()), case_name);

}  // namespace
