// The camera API installed without the module kernel beside it.
#include <gtest/gtest.h>

#include "kx_camera_sdk.h"

// Without the kernel, opening fails with 1 on every try, including the second open after a close,
// while close still returns 0.
TEST(NoKernel, OpenFailsCloseSucceedsAndNothingIsReached)
{
    EXPECT_EQ(kx_camera_open_sdk(), 1);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Failed to open module");
    // The buffer is filled before the call, so the check below shows that a failed discovery
    // writes nothing into it.
    char serials[16] = "untouched";
    EXPECT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 1);
    EXPECT_STREQ(serials, "untouched");
    EXPECT_EQ(kx_camera_close_sdk(), 0);
    EXPECT_EQ(kx_camera_open_sdk(), 1);
    EXPECT_EQ(kx_camera_close_sdk(), 0);
}
