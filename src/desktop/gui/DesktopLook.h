#pragma once

#include "desktop/DesktopRules.h"
#include "widgets/DataGrid.h"

#include <QColor>
#include <QPixmap>
#include <QStringList>

#include <vector>

namespace tolvanik {

// How long after the main window the see-through windows take up new values, in milliseconds:
// far below what the eye tells apart, and enough for each window to paint in a turn of its own.
constexpr int kRepaintAfterMainWindowMs = 12;
constexpr int kRepaintAfterFloatingGridMs = 30;

// The colours the old design names: clBlue, clRed, clBlack, clLime, clMaroon.
QColor ToneColor(PriceTone tone);
// An invalid colour for MarkerTone::RowColour: the cell keeps its row's colour.
QColor MarkerColor(MarkerTone tone);
QColor TitleMaroon();

// The icon of both floating windows, drawn so no picture file is needed.
QPixmap DesktopIconPixmap(int side);

// A grid on a see-through window: no frame, no lines, no vertical scroll bar, transparent cells
// and titles; titles bold in the given colour. Row height follows the font.
void MakeSeeThroughGrid(DataGrid& grid, int fontPixels, const QColor& titleColor);

// The shown columns followed by a hidden column for every other field of the table.
std::vector<GridColumn> WithHiddenFields(std::vector<GridColumn> columns, const QStringList& tableFields);

} // namespace tolvanik
