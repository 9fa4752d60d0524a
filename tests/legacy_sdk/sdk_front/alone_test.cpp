// A copy of oru_sdk in a folder of its own finds no camera-interface library.
// A program of its own: a library that another test loaded would still be
// found by name.
#include <gtest/gtest.h>

#include "tests/legacy_sdk/sdk_front/sdk_library.h"

namespace {

TEST(SdkAlone, PlainVersionIsTheSingleOwnLine)
{
    const Sdk_library alone(ORU_SDK_ALONE);
    ASSERT_TRUE(alone);
    ASSERT_NE(alone.version, nullptr);
    EXPECT_STREQ(alone.version(), "oru_sdk.dll         - 3.MINOR_VERSION.0.0");
}

}  // namespace
