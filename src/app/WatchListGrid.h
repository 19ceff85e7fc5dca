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
    // The grid's columns, in the order they show.
    enum Column {
        Selected,
        Code,
        Name,
        Shake,
        Hint, // 股票
        FallBelow,
        RiseAbove, // 预警
        Latest,
        Open,
        Shares,
        Cost,
        Profit,
        TurnoverAlert,
        LimitUp,
        LimitDown,
        High,
        Low,
        ChangePercent, // 股价
        ChangeAmount,
        Amount,
        PreviousClose,
        Turnover,
        PriceToBook,
        Volume,
        MarketValue,
        FloatValue,
        InnerVolume,
        OuterVolume,
        FallStreak,
        RiseStreak,
        FlatStreak,
        Trend,
        ColumnCount
    };

    WatchListGrid(DatasetModel* watchList, QMenu* contextMenu, QWidget* parent = nullptr);
    DataGrid* grid() const { return m_grid; }
    BandHeader* bands() const { return m_bands; }

private:
    DataGrid* m_grid;
    BandHeader* m_bands;
};

} // namespace tolvanik
