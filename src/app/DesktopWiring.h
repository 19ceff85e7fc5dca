#pragma once

namespace tolvanik {

class FloatingQuoteGrid;
class DesktopMonitor;
class MainWindow;

// Joins the desktop windows to the main form: the open command, the minimise hook, the
// monitor's close and exit commands, and the shake with its condition.
void ConnectDesktopWindows(MainWindow& main, DesktopMonitor& monitor, FloatingQuoteGrid& grid);

} // namespace tolvanik
