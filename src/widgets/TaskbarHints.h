#pragma once

class QWidget;

namespace tolvanik {

// Asks the window manager to keep a window out of the taskbar and the window switcher (X11:
// _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER). Call it each time the window is about to be
// shown: the window manager drops the request when the window is hidden. Elsewhere: nothing.
void KeepOffTaskbar(QWidget& window);

} // namespace tolvanik
