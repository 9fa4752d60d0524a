#include "platform/progress_window.h"

namespace platform {

// No window system is assumed here: loading goes on without a window.
std::unique_ptr<ProgressWindow> ProgressWindow::Create() { return nullptr; }

}  // namespace platform
