// The progress window as the system shows it: the tests look at it through
// the window manager's own calls. The screen case is run by
// progress_window_screen.sh, which captures the screen while the window shows.
#include "platform/progress_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <string>

using platform::ProgressWindow;

namespace {

HWND main_window()
{
    // Finds the window whose class name and title both equal ProgressWindow::title, as the first
    // test checks.
    return FindWindowA(ProgressWindow::title, ProgressWindow::title);
}

HWND bar_window(HWND main)
{
    // The bar is a child of main whose class name and text are both bar_class.
    return FindWindowExA(main, nullptr, ProgressWindow::bar_class, ProgressWindow::bar_class);
}

std::string class_of(HWND window)
{
    // Zeroed, so a failed call returns an empty string.
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string text_of(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

bool class_registered(const char* name)
{
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    // The class is looked up in the program's own module; a nonzero result means it is registered.
    return GetClassInfoExA(GetModuleHandleA(nullptr), name, &info) != 0;
}

// A window's rectangle in the client coordinates of another (null: the screen).
RECT rect_in(HWND window, HWND reference)
{
    RECT rect;
    GetWindowRect(window, &rect);
    // GetWindowRect gives screen coordinates, and MapWindowPoints turns the RECT's two corner
    // points into reference's client coordinates. With a null reference they stay screen
    // coordinates.
    MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

TEST(ProgressWindow, MainWindowIsTopMostAndCentredOnTheScreen)
{
    auto window = ProgressWindow::Create();
    ASSERT_NE(window, nullptr);
    HWND main = main_window();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(class_of(main), ProgressWindow::title);
    EXPECT_EQ(text_of(main), ProgressWindow::title);
    auto style = static_cast<DWORD>(GetWindowLongA(main, GWL_STYLE));
    // A visible dialog frame, with no system menu, minimize or maximize box, or sizing border.
    EXPECT_EQ(style & (WS_VISIBLE | WS_DLGFRAME), DWORD{WS_VISIBLE | WS_DLGFRAME});
    EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    EXPECT_TRUE(GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_TOPMOST);

    RECT frame{0, 0, 400, 150};
    // A 400 x 150 client area is grown by the dialog frame to give the expected outer size.
    AdjustWindowRect(&frame, WS_VISIBLE | WS_DLGFRAME, FALSE);
    RECT placed = rect_in(main, nullptr);
    // Centred: on a 1920-pixel-wide screen the left edge is 960 - 200 = 760; the top is half the
    // screen height minus 75.
    EXPECT_EQ(placed.left, GetSystemMetrics(SM_CXSCREEN) / 2 - 200);
    EXPECT_EQ(placed.top, GetSystemMetrics(SM_CYSCREEN) / 2 - 75);
    EXPECT_EQ(placed.right - placed.left, frame.right - frame.left);
    EXPECT_EQ(placed.bottom - placed.top, frame.bottom - frame.top);
}

TEST(ProgressWindow, BarIsASunkenChildBelowTheTextLines)
{
    auto window = ProgressWindow::Create();
    ASSERT_NE(window, nullptr);
    HWND main = main_window();
    HWND bar = bar_window(main);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(class_of(bar), ProgressWindow::bar_class);
    EXPECT_EQ(text_of(bar), ProgressWindow::bar_class);
    auto style = static_cast<DWORD>(GetWindowLongA(bar, GWL_STYLE));
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), DWORD{WS_CHILD | WS_VISIBLE});
    EXPECT_TRUE(GetWindowLongA(bar, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    RECT placed = rect_in(bar, main);
    EXPECT_EQ(placed.left, 0);
    // The bar spans the full 400-pixel width over client rows 50 to 100, below the two text lines.
    EXPECT_EQ(placed.top, 50);
    EXPECT_EQ(placed.right, 400);
    EXPECT_EQ(placed.bottom, 100);
}

TEST(ProgressWindow, TextsGoToLineZeroOrOneOnly)
{
    auto window = ProgressWindow::Create();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->SetText(0, "Stopping camera..."));
    // A 500-character text is still accepted. Line numbers other than 0 and 1, and a null text,
    // are refused.
    EXPECT_TRUE(window->SetText(1, std::string(500, 'x').c_str()));
    EXPECT_FALSE(window->SetText(2, "Loading primary data..."));
    EXPECT_FALSE(window->SetText(-1, "Loading primary data..."));
    EXPECT_FALSE(window->SetText(0, nullptr));
}

TEST(ProgressWindow, PercentRepaintsOnlyWhenItChanges)
{
    auto window = ProgressWindow::Create();
    ASSERT_NE(window, nullptr);
    // True only when the value changes; the bar starts at 0, so setting 0 and repeating 50 both
    // report false.
    EXPECT_FALSE(window->SetPercent(0));
    EXPECT_TRUE(window->SetPercent(50));
    EXPECT_FALSE(window->SetPercent(50));
    EXPECT_TRUE(window->SetPercent(37));
}

TEST(ProgressWindow, EndingRemovesTheWindowsAndTheirClasses)
{
    auto first = ProgressWindow::Create();
    auto second = ProgressWindow::Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first.reset();
    // While any instance lives, a main window and its registered class remain.
    EXPECT_NE(main_window(), nullptr);
    EXPECT_TRUE(class_registered(ProgressWindow::title));
    EXPECT_TRUE(second->SetPercent(10));
    second.reset();
    // Once the last instance ends, the window is gone and neither class is registered.
    EXPECT_EQ(main_window(), nullptr);
    EXPECT_FALSE(class_registered(ProgressWindow::title));
    EXPECT_FALSE(class_registered(ProgressWindow::bar_class));
}

// Shows the window with both lines and 37 %, prints where its client areas lie
// on the screen, and keeps it until a line arrives on standard input.
TEST(ProgressWindow, DISABLED_ShowsTextsAndBarUntilReleased)
{
    auto window = ProgressWindow::Create();
    ASSERT_NE(window, nullptr);
    window->SetText(0, "Loading primary data...");
    window->SetText(1, "Loading secondary data...");
    window->SetPercent(37);
    HWND main = main_window();
    HWND bar = bar_window(main);
    // Zero in client coordinates, turned into screen positions of the two client areas for
    // progress_window_screen.sh to find.
    POINT main_origin{0, 0};
    POINT bar_origin{0, 0};
    ClientToScreen(main, &main_origin);
    ClientToScreen(bar, &bar_origin);
    RECT bar_client;
    GetClientRect(bar, &bar_client);
    // Prints the main and bar client origins, then the bar's client width and height.
    std::cout << "shown " << main_origin.x << " " << main_origin.y << " " << bar_origin.x << " " << bar_origin.y << " "
              << bar_client.right << " " << bar_client.bottom << std::endl;
    std::string release;
    // Keeps the window on screen until the script sends a line.
    std::getline(std::cin, release);
}
