#pragma once

namespace tolvanik {

// Geometry of the compact desktop monitor, in pixels.
inline constexpr int kMonitorInitialSize = 233;
inline constexpr int kMonitorExpandedWidth = 240;
inline constexpr int kMonitorFullWidth = 580;
inline constexpr int kMonitorExpandedHeight = 260;
inline constexpr int kMonitorCollapsedSize = 35;
// A double-click collapses the monitor when it is at least this wide, otherwise expands it.
inline constexpr int kMonitorCollapseThreshold = 200;

// The shake: rounds of up, left, down, right by one step, with a pause after each move.
inline constexpr int kShakeStep = 2;
inline constexpr int kShakePauseMs = 50;
inline constexpr int kShakeRounds = 5;

// The full floating quote grid.
inline constexpr int kFloatingGridWidth = 725;
inline constexpr int kFloatingGridHeight = 421;

// Text colour of a quote row, decided by its change in percent.
enum class PriceTone { Down, Flat, Up };
PriceTone ToneOfChange(double changePercent);

// Colour of the alert marker: the latest price against the rise-alert price only.
enum class MarkerTone { Red, Lime, RowColour };
MarkerTone ToneOfMarker(double latestPrice, double riseAlertPrice);

// Whether an alerting stock (whose own shake flag is set) may shake the desktop monitor:
// only once the monitor was opened or closed from its menu, and with its shake item checked.
bool DesktopShakeAllowed(bool desktopMonitorUnused, bool shakeChecked);

// Left edge that puts a window of the given width at the right of the work area. The work
// area's own left offset is deliberately not added, so a left taskbar shifts nothing.
int TopRightLeft(int workAreaWidth, int windowWidth);

} // namespace tolvanik
