/*
 * Small pure decisions for the desktop monitor: its colours from prices, its placement and whether
 * it may shake.
 */
#include "desktop/DesktopRules.h"

namespace tolvanik {

PriceTone ToneOfChange(double changePercent)
{
    // A NaN fails both comparisons and gives Flat.
    if (changePercent < 0)
        return PriceTone::Down;
    if (changePercent > 0)
        return PriceTone::Up;
    return PriceTone::Flat;
}

MarkerTone ToneOfMarker(double latestPrice, double riseAlertPrice)
{
    if (latestPrice > riseAlertPrice)
        return MarkerTone::Red;
    // An equal price keeps the row colour.
    if (latestPrice < riseAlertPrice)
        return MarkerTone::Lime;
    return MarkerTone::RowColour;
}

bool DesktopShakeAllowed(bool desktopMonitorUnused, bool shakeChecked) { return !desktopMonitorUnused && shakeChecked; }

int TopRightLeft(int workAreaWidth, int windowWidth) { return workAreaWidth - windowWidth; }

} // namespace tolvanik
