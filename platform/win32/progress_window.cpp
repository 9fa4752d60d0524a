/*
 * Shows a topmost progress window with two text lines and a percentage bar, run by its own thread.
 * Create calls start, which starts run on a new thread and waits on build_mutex_ and
 * build_changed_ until build has reported success or failure. The window thread then pumps
 * messages until the destructor clears running_, and finally tears the windows down. The owner's
 * SetText and SetPercent write under shown_mutex_ and invalidate the window. The window procedures
 * find the object through the pointer kept in each window's user data and paint copies of the
 * shared text.
 */
#include "platform/progress_window.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// The client area's size; build grows it to the outer size and centres that on the screen.
constexpr int client_width = 400;
constexpr int client_height = 150;
constexpr DWORD main_style = WS_VISIBLE | WS_DLGFRAME;
constexpr UINT main_class_style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
// The bar is a child window spanning the client's full width, 50 pixels down and 50 high.
constexpr int bar_top = 50;
constexpr int bar_height = 50;
constexpr int text_margin = 5;
// The longest the pump sleeps without input before it checks running_ again, and so the most it
// delays an owner that ends the window.
constexpr DWORD pump_period_ms = 50;
constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF blue = RGB(0, 0, 255);
// How long Create waits for the window thread to build its windows (a first
// window under wine can take seconds while it sets up its display).
constexpr auto build_limit = std::chrono::seconds(30);

enum class Build { pending, built, failed };

// A class that is already registered counts as success, so a second window can use classes that
// are still registered.
bool register_class(const WNDCLASSEXA& window_class)
{
    return RegisterClassExA(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Null until the creation message has stored the object, so earlier paint messages go to the
// default procedure.
template <class Window>
Window* window_object(HWND window)
{
    return reinterpret_cast<Window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// lpCreateParams is the object pointer that build passes as the last argument of CreateWindowExA.
void keep_creation_parameter(HWND window, LPARAM creation)
{
    auto parameters = reinterpret_cast<const CREATESTRUCTA*>(creation);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(parameters->lpCreateParams));
}

// Its handlers and paint code run on thread_, while SetText, SetPercent and the destructor run on
// the owner's thread.
class Win32_progress_window final : public ProgressWindow {
public:
    ~Win32_progress_window() override;

    // Starts the window thread; true once it has built its windows.
    bool start();

    bool SetText(int line, const char* text) override;
    bool SetPercent(int percent) override;

private:
    static LRESULT CALLBACK main_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK bar_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    void run();
    bool build();
    void pump();
    void tear_down();
    void report(Build build);
    void paint_main(HWND window);
    void paint_bar(HWND window);

    std::thread thread_;
    // Cleared only by the destructor; the pump loops while it is true.
    std::atomic<bool> running_{true};
    std::mutex build_mutex_;
    std::condition_variable build_changed_;
    // Guarded by build_mutex_; it leaves pending only through report.
    Build build_ = Build::pending;
    HINSTANCE instance_ = GetModuleHandleA(nullptr);
    // Set by the window thread before it reports the build.
    HWND main_ = nullptr;
    HWND bar_ = nullptr;
    HBRUSH blue_brush_ = nullptr;
    // What the owner sets and the window thread paints.
    std::mutex shown_mutex_;
    // Two lines, each holding at most max_line_length characters and a NUL; longer text is cut by
    // snprintf.
    char lines_[2][max_line_length + 1] = {};
    int percent_ = 0;
    // The longest text, "-2147483648 % Complete", needs 23 bytes with its NUL.
    char bar_text_[32] = {};
};

// main_ is read only once build_ is built, when the window thread has set it. The join also waits
// out a build that start gave up on, so the thread never outlives the object it uses.
Win32_progress_window::~Win32_progress_window()
{
    running_ = false;
    {
        std::lock_guard<std::mutex> lock(build_mutex_);
        if (build_ == Build::built)
            PostMessageA(main_, WM_NULL, 0, 0);  // wakes the pump at once
    }
    if (thread_.joinable())
        thread_.join();
}

// False when the thread cannot start, when build fails, or when build_limit passes first. Create
// then drops the object, and its destructor waits for the thread.
bool Win32_progress_window::start()
{
    try {
        thread_ = std::thread(&Win32_progress_window::run, this);
    } catch (const std::system_error&) {
        return false;
    }
    std::unique_lock<std::mutex> lock(build_mutex_);
    build_changed_.wait_for(lock, build_limit, [this] { return build_ != Build::pending; });
    return build_ == Build::built;
}

bool Win32_progress_window::SetText(int line, const char* text)
{
    if ((line != 0 && line != 1) || !text)
        return false;
    {
        std::lock_guard<std::mutex> lock(shown_mutex_);
        std::snprintf(lines_[line], sizeof lines_[line], "%s", text);
    }
    InvalidateRect(main_, nullptr, FALSE);
    return true;
}

// False when the percentage is unchanged, and then nothing is repainted.
bool Win32_progress_window::SetPercent(int percent)
{
    {
        std::lock_guard<std::mutex> lock(shown_mutex_);
        if (percent == percent_)
            return false;
        percent_ = percent;
        std::snprintf(bar_text_, sizeof bar_text_, "%d %% Complete", percent);
    }
    InvalidateRect(main_, nullptr, FALSE);
    return true;
}

// report comes before pump, so start returns while the window runs. tear_down runs even after a
// failed build, to release whatever build made.
void Win32_progress_window::run()
{
    bool built = build();
    report(built ? Build::built : Build::failed);
    if (built)
        pump();
    tear_down();
}

// Each window gets the object pointer as its creation parameter, so both window procedures can
// find it.
bool Win32_progress_window::build()
{
    WNDCLASSEXA main_class{};
    main_class.cbSize = sizeof main_class;
    main_class.style = main_class_style;
    main_class.lpfnWndProc = main_procedure;
    main_class.hInstance = instance_;
    main_class.hIcon = LoadIconA(instance_, "Example");
    main_class.hIconSm = main_class.hIcon;
    main_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    main_class.lpszClassName = title;
    WNDCLASSEXA bar_window_class{};
    bar_window_class.cbSize = sizeof bar_window_class;
    bar_window_class.lpfnWndProc = bar_procedure;
    bar_window_class.hInstance = instance_;
    bar_window_class.hCursor = main_class.hCursor;
    bar_window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    bar_window_class.lpszClassName = bar_class;
    if (!register_class(main_class) || !register_class(bar_window_class))
        return false;
    blue_brush_ = CreateSolidBrush(blue);
    RECT frame{0, 0, client_width, client_height};
    // AdjustWindowRect turns the 400 x 150 client rectangle into the outer size, frame included.
    AdjustWindowRect(&frame, main_style, FALSE);
    // Centres the client size: on a 1920-pixel-wide screen x = 960 - 200 = 760.
    int x = GetSystemMetrics(SM_CXSCREEN) / 2 - client_width / 2;
    int y = GetSystemMetrics(SM_CYSCREEN) / 2 - client_height / 2;
    main_ = CreateWindowExA(WS_EX_TOPMOST, title, title, main_style, x, y, frame.right - frame.left,
                            frame.bottom - frame.top, nullptr, nullptr, instance_, this);
    if (!main_)
        return false;
    bar_ = CreateWindowExA(WS_EX_CLIENTEDGE, bar_class, bar_class, WS_CHILD | WS_VISIBLE, 0, bar_top, client_width,
                           bar_height, main_, nullptr, instance_, this);
    return bar_ && blue_brush_;
}

// The inner loop drains every queued message; MsgWaitForMultipleObjects then sleeps until new
// input arrives or pump_period_ms passes.
void Win32_progress_window::pump()
{
    while (running_) {
        MSG message;
        while (running_ && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A close request ends only this round; the window stays until its owner ends it.
            if (message.message == WM_QUIT)
                break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, pump_period_ms, QS_ALLINPUT);
    }
}

// DestroyWindow also destroys the bar, its child, so both windows are gone before their classes
// are unregistered and the bar's brush is deleted.
void Win32_progress_window::tear_down()
{
    if (main_)
        DestroyWindow(main_);
    // Fails, harmlessly, while another progress window still uses a class.
    UnregisterClassA(bar_class, instance_);
    UnregisterClassA(title, instance_);
    if (blue_brush_)
        DeleteObject(blue_brush_);
}

// Notifies while holding the lock, so start sees the new state as soon as its wait ends.
void Win32_progress_window::report(Build build)
{
    std::lock_guard<std::mutex> lock(build_mutex_);
    build_ = build;
    build_changed_.notify_all();
}

// The text is copied under the lock, so the GDI calls run without holding shown_mutex_. A white
// pen and brush fill the whole client area, and the second line starts below the first by the
// first line's height.
void Win32_progress_window::paint_main(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    // Read after BeginPaint has validated the window: a change made later invalidates it again.
    char lines[2][max_line_length + 1];
    {
        std::lock_guard<std::mutex> lock(shown_mutex_);
        std::memcpy(lines, lines_, sizeof lines);
    }
    SetTextColor(dc, black);
    SetBkColor(dc, white);
    HPEN pen = CreatePen(PS_SOLID, 1, white);
    HBRUSH brush = CreateSolidBrush(white);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    RECT client;
    GetClientRect(window, &client);
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    int first_length = static_cast<int>(std::strlen(lines[0]));
    SIZE first{};
    GetTextExtentPoint32A(dc, lines[0], first_length, &first);
    TextOutA(dc, text_margin, text_margin, lines[0], first_length);
    TextOutA(dc, text_margin, text_margin + first.cy, lines[1], static_cast<int>(std::strlen(lines[1])));
    DeleteObject(pen);
    DeleteObject(brush);
    EndPaint(window, &paint);
    // The white fill covered the bar (the main window does not clip its child): the bar paints itself after.
    InvalidateRect(bar_, nullptr, TRUE);
}

// The fill width is percent times the client width over 100: at 50 percent of 396 pixels, 198.
// Widening to long long keeps the product from overflowing int. The text is centred and drawn with
// a transparent background over the blue part.
void Win32_progress_window::paint_bar(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    int percent;
    char text[sizeof bar_text_];
    {
        std::lock_guard<std::mutex> lock(shown_mutex_);
        percent = percent_;
        std::memcpy(text, bar_text_, sizeof text);
    }
    SetTextColor(dc, black);
    SetBkColor(dc, white);
    HGDIOBJ old_brush = SelectObject(dc, blue_brush_);
    RECT client;
    GetClientRect(window, &client);
    auto filled = static_cast<int>(static_cast<long long>(percent) * client.right / 100);
    Rectangle(dc, client.left, client.top, filled, client.bottom);
    int length = static_cast<int>(std::strlen(text));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, length, &size);
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, (client.right - size.cx) / 2, (client.bottom - size.cy) / 2, text, length);
    SelectObject(dc, old_brush);
    EndPaint(window, &paint);
}

// WM_CLOSE is answered here rather than passed on, so closing the window only posts a quit message
// that the pump ignores. WM_COMMAND is swallowed.
LRESULT CALLBACK Win32_progress_window::main_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        keep_creation_parameter(window, lparam);
        return 0;
    case WM_PAINT:
        if (auto self = window_object<Win32_progress_window>(window)) {
            self->paint_main(window);
            return 0;
        }
        break;
    case WM_CLOSE:
    case WM_DESTROY:
        PostQuitMessage(0);
        return 1;
    case WM_COMMAND:
        return 1;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// The pointer is kept at WM_NCCREATE, and the message still goes on to the default procedure.
LRESULT CALLBACK Win32_progress_window::bar_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_NCCREATE:
        keep_creation_parameter(window, lparam);
        break;  // the default processing sets the window text
    case WM_PAINT:
        if (auto self = window_object<Win32_progress_window>(window)) {
            self->paint_bar(window);
            return 0;
        }
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

// A null result means the window could not be shown within build_limit.
std::unique_ptr<ProgressWindow> ProgressWindow::Create()
{
    auto window = std::make_unique<Win32_progress_window>();
    if (!window->start())
        return nullptr;
    return window;
}

}  // namespace platform
