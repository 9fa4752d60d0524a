// The download progress window: a small top-most window with two status lines
// and a bar labelled "<percent> % Complete", painted by a thread of its own so
// that it stays alive while its owner is busy loading. A real window on
// Windows; other platforms show none (Create answers null, which callers
// already treat as "no window").
// Thread contract: one owner thread creates the window, calls SetText and
// SetPercent and destroys it; the window's own thread only builds, paints and
// pumps. Destruction ends that thread, joins it and unregisters its classes.
#pragma once

#include <memory>

namespace platform {

class ProgressWindow {
public:
    // Window title and name of its window class.
    static constexpr const char* title = "ORU Camera Data Download";
    // Class and window name of the bar.
    static constexpr const char* bar_class = "oru_progress";
    // Characters a status line keeps, terminator excluded.
    static constexpr int max_line_length = 63;

    // Shows the window; returns once it is built. Null when no window can be
    // shown (no window system, or the window thread could not build it in time).
    static std::unique_ptr<ProgressWindow> Create();

    virtual ~ProgressWindow() = default;

    // Shows text (at most max_line_length characters) as status line 0 or 1;
    // false, with nothing changed, for another line or a null text.
    virtual bool SetText(int line, const char* text) = 0;

    // Shows percent in the bar; false, with nothing repainted, when the bar
    // shows that value already (it starts at 0 with no text).
    virtual bool SetPercent(int percent) = 0;
};

}  // namespace platform
