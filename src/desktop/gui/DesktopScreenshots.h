#pragma once

#include <QString>
#include <QStringList>

namespace tolvanik {

class FloatingQuoteGrid;
class DesktopMonitor;

// Writes the desktop windows as a user sees them, each on a light backdrop because the windows
// themselves are see-through: the monitor expanded, collapsed and in full mode, and the floating
// grid. The windows' geometry, mode and visibility are restored afterwards. Returns the files
// written.
QStringList SaveDesktopScreenshots(DesktopMonitor& monitor, FloatingQuoteGrid& grid, const QString& dir);

} // namespace tolvanik
