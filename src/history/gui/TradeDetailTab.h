#pragma once

#include "history/gui/SelectedStock.h"

#include <QWidget>

#include <atomic>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace tolvanik {

class BackgroundJob;
class BandHeader;
class DataGrid;
class DatasetModel;
struct TradeDetailWalkResult;

// The "成交明细" tab: the selected stock's stored trades, and "获取/刷新", which walks back over
// the last N trading days on a worker thread, shows its progress and can be stopped.
class TradeDetailTab final : public QWidget {
    Q_OBJECT

public:
    TradeDetailTab(
        DatasetModel* tradeDetails, QString databasePath, QMenu* contextMenu = nullptr, QWidget* parent = nullptr);
    ~TradeDetailTab() override;

    // The stock "获取/刷新" works on, asked at the moment of the click.
    void setStockSource(SelectedStockSource source) { m_stockSource = std::move(source); }
    // Shows the stock's stored trades.
    void showStock(const QString& code);
    const QString& shownCode() const { return m_shownCode; }

    bool isWalkRunning() const;
    DataGrid* grid() const { return m_grid; }
    QPushButton* fetchButton() const { return m_fetch; }
    QComboBox* dayCountBox() const { return m_dayCount; }

signals:
    // What the walk is doing and how it ended, for the status bar.
    void statusNote(const QString& text);
    // The walk has ended and its result has been shown.
    void walkFinished();

private:
    void onFetchClicked();
    void startWalk(const SelectedStock& stock, int count);
    void onWalkDone(const QString& code, const TradeDetailWalkResult& result, const QString& error);

    DatasetModel* m_tradeDetails;
    QString m_databasePath;
    SelectedStockSource m_stockSource;
    QString m_shownCode;
    DataGrid* m_grid;
    BandHeader* m_bands;
    QComboBox* m_dayCount;
    QPushButton* m_fetch;
    BackgroundJob* m_job;
    // Shared with the walk's thread, which may outlive a member during destruction.
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace tolvanik
