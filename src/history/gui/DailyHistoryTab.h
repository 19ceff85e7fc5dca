#pragma once

#include "history/gui/SelectedStock.h"

#include <QWidget>

#include <array>
#include <atomic>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;

namespace tolvanik {

class BackgroundJob;
class BandHeader;
class CandleChart;
class DataGrid;
class Database;
class DatasetModel;
struct HistoryImportResult;

// The "K线" tab: the selected stock's stored daily history with its moving averages, and
// "获取/刷新", which fetches the last 60 days and recomputes the averages on a worker thread.
class DailyHistoryTab final : public QWidget {
    Q_OBJECT

public:
    // db is the GUI thread's connection (the averages shown are read through it); the import
    // opens its own connection to databasePath.
    DailyHistoryTab(DatasetModel* dailyHistory, Database* db, QString databasePath, QMenu* contextMenu = nullptr,
        QWidget* parent = nullptr);
    ~DailyHistoryTab() override;

    // The stock "获取/刷新" works on, asked at the moment of the click.
    void setStockSource(SelectedStockSource source) { m_stockSource = std::move(source); }
    // Shows the stock's stored days and its averages.
    void showStock(const QString& code);
    const QString& shownCode() const { return m_shownCode; }

    bool isImportRunning() const;
    DataGrid* grid() const { return m_grid; }
    // Beside the grid, in a splitter the user may close it with.
    CandleChart* chart() const { return m_chart; }
    QPushButton* fetchButton() const { return m_fetch; }
    // The values shown beside "5K线：", "10K线：", "15K线：", "30K线：" and "60K线：".
    QString averageText(int index) const;

signals:
    // What the import is doing and how it ended, for the status bar.
    void statusNote(const QString& text);
    // The import has ended and its result has been shown.
    void importFinished();

private:
    void onFetchClicked();
    void onImportDone(const QString& code, const HistoryImportResult& result, const QString& error);
    void showAverages(const QString& code);
    void showChart(const QString& code);

    DatasetModel* m_dailyHistory;
    Database* m_db;
    QString m_databasePath;
    SelectedStockSource m_stockSource;
    QString m_shownCode;
    DataGrid* m_grid;
    BandHeader* m_bands;
    CandleChart* m_chart;
    QPushButton* m_fetch;
    std::array<QLabel*, 5> m_averages {};
    BackgroundJob* m_job;
    // Shared with the import's thread: set when the tab goes, so a waiting fetch ends at once.
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace tolvanik
