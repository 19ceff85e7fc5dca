#include "app/HistoryTabsWiring.h"

#include "app/MainStatusBar.h"
#include "app/MainWindow.h"
#include "app/MonitoringCycle.h"
#include "app/WatchListGrid.h"
#include "history/gui/DailyHistoryTab.h"
#include "history/gui/TradeDetailTab.h"
#include "store/gui/DatasetModel.h"
#include "widgets/DataGrid.h"

#include <QDeadlineTimer>
#include <QItemSelectionModel>
#include <QTableView>

namespace tolvanik {

namespace {

// The monitoring tick writes its own note after every tick; a history command's note stays in
// front while the command runs and for a while after it ended.
class HistoryStatusNote final : public QObject {
public:
    HistoryStatusNote(MainWindow& main, std::function<bool()> busy)
        : QObject(&main)
        , m_statusBar(main.statusBarPanels())
        , m_busy(std::move(busy))
    {
        connect(main.monitoringCycle(), &MonitoringCycle::tickFinished, this, &HistoryStatusNote::reapply);
    }

    void show(const QString& text)
    {
        m_text = text;
        m_keepUntil = QDeadlineTimer(kKeepAfterEndMs);
        m_statusBar->setNote(text);
    }

private:
    static constexpr int kKeepAfterEndMs = 10000;

    void reapply()
    {
        if (m_text.isEmpty())
            return;
        if (m_busy() || !m_keepUntil.hasExpired())
            m_statusBar->setNote(m_text);
        else
            m_text.clear();
    }

    MainStatusBar* m_statusBar;
    std::function<bool()> m_busy;
    QString m_text;
    QDeadlineTimer m_keepUntil;
};

} // namespace

void ConnectHistoryTabs(MainWindow& main)
{
    DailyHistoryTab* history = main.dailyHistoryTab();
    TradeDetailTab* trades = main.tradeDetailTab();
    DataGrid* watchList = main.watchListGrid()->grid();

    const auto stockAt = [watchList](int row) {
        DatasetModel* data = watchList->dataset();
        if (!data || row < 0 || row >= data->rowCount())
            return SelectedStock {};
        return SelectedStock { data->value(row, QStringLiteral("code")).toString(),
            data->value(row, QStringLiteral("name")).toString() };
    };
    // The selected row; before any selection the first row, which is the dataset's current row.
    const SelectedStockSource selected = [watchList, stockAt] {
        const int row = watchList->selectedRow();
        return stockAt(row >= 0 ? row : 0);
    };
    history->setStockSource(selected);
    trades->setStockSource(selected);

    const auto showRow = [history, trades, stockAt](int row, bool evenIfShown) {
        const SelectedStock stock = stockAt(row);
        if (stock.code.isEmpty())
            return;
        if (evenIfShown || history->shownCode() != stock.code)
            history->showStock(stock.code);
        if (evenIfShown || trades->shownCode() != stock.code)
            trades->showStock(stock.code);
    };
    // A click re-reads the stock's rows; a current row that moves (keyboard, re-reads that
    // restore the selection) switches only when the stock changes.
    QObject::connect(watchList, &DataGrid::rowClicked, history, [showRow](int row) { showRow(row, true); });
    QObject::connect(watchList->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, history,
        [showRow](const QModelIndex& current) {
            if (current.isValid())
                showRow(current.row(), false);
        });

    auto* note = new HistoryStatusNote(
        main, [history, trades] { return history->isImportRunning() || trades->isWalkRunning(); });
    QObject::connect(history, &DailyHistoryTab::statusNote, note, &HistoryStatusNote::show);
    QObject::connect(trades, &TradeDetailTab::statusNote, note, &HistoryStatusNote::show);
}

} // namespace tolvanik
