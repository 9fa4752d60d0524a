// The exports of oru_sdk, as an application loading the library by file name uses them.
#include <gtest/gtest.h>

#include <string>

#include "kexon_oru_logger.h"
#include "tests/legacy_sdk/sdk_front/sdk_fixture.h"
#include "tests/legacy_sdk/support/captured_log.h"

namespace {

using SdkExports = Sdk_fixture;

// Each export must resolve by name from the loaded library, the C++-mangled version getter
// included.
TEST_F(SdkExports, AreFoundByNameIncludingTheDecoratedVersion)
{
    ASSERT_TRUE(library_);
    EXPECT_NE(library_.create, nullptr);
    EXPECT_NE(library_.destroy, nullptr);
    EXPECT_NE(library_.set_connect_callback, nullptr);
    EXPECT_NE(library_.version, nullptr);
    EXPECT_NE(library_.decorated_version, nullptr);
}

TEST_F(SdkExports, DecoratedVersionIsTheFixedText)
{
    // The mangled getter returns one fixed string, unlike the plain one, which appends the
    // interface libraries' texts.
    ASSERT_NE(library_.decorated_version, nullptr);
    EXPECT_STREQ(library_.decorated_version(), "oru_sdk.dll version 0.000003");
}

// The library's own line, then each camera-interface library's text in list order.
TEST_F(SdkExports, PlainVersionListsTheCameraInterfaceLibraries)
{
    ASSERT_NE(library_.version, nullptr);
    std::string expected = "oru_sdk.dll         - 3.MINOR_VERSION.0.0";
    // Builds the expected text from each interface library's own get_version_str, joined by
    // newlines in the order framegrabber, ethernet, usb.
    for (const char* name : {"oru_framegrabber", "oru_ethernet", "oru_usb"}) {
        const platform::Library interface_library(platform::module_file_name(name));
        ASSERT_TRUE(interface_library) << name;
        const auto version = interface_library.symbol<Sdk_library::Version>("get_version_str");
        ASSERT_NE(version, nullptr) << name;
        expected += std::string("\n") + version();
    }
    EXPECT_EQ(library_.version(), expected);
}

TEST_F(SdkExports, CreateAnswersTheSameObjectUntilDestroyed)
{
    // Calls create directly rather than sdk(), so this test destroys the object itself. The
    // fixture's destructor only destroys what sdk() made.
    OruSDK* first = library_.create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(library_.create(), first);
    library_.destroy(first);
}

// Destroying closes: the camera manager of the old object is gone.
TEST_F(SdkExports, DestroyClosesAndALaterCreateStartsAfresh)
{
    add_camera("U0");
    ASSERT_TRUE(sdk()->Open());
    ASSERT_EQ(sdk()->GetNumberOfCameras(), 1);
    destroy_sdk();

    // After destroy_sdk the callback is refused as it is before any Open. sdk() then creates a new
    // object, which has no cameras until it is opened.
    EXPECT_FALSE(library_.set_connect_callback(nullptr, nullptr));
    EXPECT_EQ(sdk()->GetNumberOfCameras(), 0);
    EXPECT_EQ(sdk()->GetCamera(0), nullptr);
}

TEST_F(SdkExports, DestroyFreesTheSdkLogger)
{
    // Counts live loggers around one create/destroy pair: creating adds at least one, and
    // destroying brings the count back to what it was before.
    const int before = oru_logger_live_logs();
    sdk();
    EXPECT_GT(oru_logger_live_logs(), before);
    destroy_sdk();
    EXPECT_EQ(oru_logger_live_logs(), before);
}

// A pointer destroyed twice, or one that never came from oru_create_sdk, is
// refused rather than freed (ASan catches a double free).
TEST_F(SdkExports, DestroyRefusesWhatIsNotTheSdkObject)
{
    Captured_log log;
    OruSDK* stale = sdk();
    destroy_sdk();
    // stale is destroyed a second time, and a pointer to a plain int is destroyed too; these two
    // log the error line. A null pointer adds no line, so two are expected in all.
    library_.destroy(stale);
    int not_an_sdk = 0;
    library_.destroy(reinterpret_cast<OruSDK*>(&not_an_sdk));
    library_.destroy(nullptr);
    EXPECT_EQ(log.with_text("***ERROR***: not the SDK object (already destroyed?)").size(), 2u);
    // After the refused calls, the library still hands out a fresh object.
    EXPECT_NE(sdk(), nullptr);
}

TEST_F(SdkExports, ConnectCallbackNeedsAnOpenSdk)
{
    // The callback can be set only between Open and Close: it is refused before the first Open and
    // again after Close.
    EXPECT_FALSE(library_.set_connect_callback(nullptr, nullptr));
    ASSERT_TRUE(sdk()->Open());
    EXPECT_TRUE(library_.set_connect_callback(nullptr, nullptr));
    EXPECT_TRUE(sdk()->Close());
    EXPECT_FALSE(library_.set_connect_callback(nullptr, nullptr));
}

struct Expected_line {
    const char* function_name;
    int level;
    const char* text;
};

// Every line goes to the "ORU_SDK" logger under the source name "OruSDK".
TEST_F(SdkExports, LogLinesNameTheirFunction)
{
    add_camera("U0");
    Captured_log log;
    ASSERT_TRUE(sdk()->Open());
    sdk()->GetNumberOfCameras();
    sdk()->GetCamera(0);
    library_.set_connect_callback(nullptr, nullptr);
    destroy_sdk();

    // Each line must appear exactly once. Close is logged after "Destroying", because destroying
    // the object closes it.
    const Expected_line expected[] = {
        {"oru_create_sdk", ORU_LOG_TRACE, "Creating Kexon SDK"},
        {"OruSDKImpl::Open", ORU_LOG_TRACE, "Calling OruSDKImpl::Open"},
        {"OruSDKImpl::GetNumberOfCameras", ORU_LOG_TRACE, "Calling GetNumberOfCameras"},
        {"OruSDKImpl::GetCamera", ORU_LOG_TRACE, "OruSDK::GetCamera() - camera_number:0\n"},
        {"oru_set_camera_connect_callback", ORU_LOG_TRACE,
         "oru_sdk.dll - calling _oru_camera_manager->SetCameraConnectCallback()"},
        {"oru_destroy_sdk", ORU_LOG_TRACE, "Destroying Kexon SDK"},
        {"OruSDKImpl::Close", ORU_LOG_TRACE, "Calling OruSDKImpl::Close"},
    };
    for (const Expected_line& line : expected) {
        SCOPED_TRACE(line.text);
        const std::vector<Captured_log::Line> found = log.with_text(line.text);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].module_id, "ORU_SDK");
        EXPECT_EQ(found[0].group_id, "");
        EXPECT_EQ(found[0].file_name, "OruSDK");
        EXPECT_EQ(found[0].function_name, line.function_name);
        EXPECT_EQ(found[0].level, line.level);
    }
}

}  // namespace
