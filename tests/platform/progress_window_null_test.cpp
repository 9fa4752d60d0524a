/*
 * On builds with no window system, Create gives no window.
 */
#include "platform/progress_window.h"

#include <gtest/gtest.h>

TEST(ProgressWindow, NoWindowSystemGivesNoWindow)
{
    EXPECT_EQ(platform::ProgressWindow::Create(), nullptr);
}
