#pragma once

#include <QWidget>

class QMenu;

namespace tolvanik {

class BandHeader;
class DataGrid;
class DatasetModel;

// The watch list with live quotes in three bands, the profit summed in the footer,
// editable "选择"/"抖动" check boxes and the trend column coloured by direction.
class WatchListGrid final : public QWidget {
    Q_OBJECT

public:
    WatchListGrid(DatasetModel* watchList, QMenu* contextMenu, QWidget* parent = nullptr);
    DataGrid* grid() const { return m_grid; }
    BandHeader* bands() const { return m_bands; }

private:
    DataGrid* m_grid;
    BandHeader* m_bands;
};

} // namespace tolvanik
