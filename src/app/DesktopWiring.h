#pragma once

namespace tolvanik {

class TFHind;
class TFhind2;
class TFmain;

// Joins the desktop windows to the main form: the open command, the minimise hook, the
// monitor's close and exit commands, and the shake with its condition.
void ConnectDesktopWindows(TFmain& main, TFhind2& monitor, TFHind& grid);

} // namespace tolvanik
