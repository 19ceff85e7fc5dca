/*
 * Wires the watch-list commands of the main window. Menu items and a double-click in the
 * master-list grid add, edit, remove or clear entries through dialogs and database calls. The
 * settings dialog and the short settings form are made on first use and share showChanges, which
 * refreshes the datasets after any change. Adding or editing also switches the monitoring cycle
 * on. Every command returns without effect when no database is open.
 */
#include "app/WatchListCommands.h"

#include "app/MainWindow.h"
#include "app/MonitoringCycle.h"
#include "app/StockSearchPanel.h"
#include "app/WatchListGrid.h"
#include "stocks/WatchListEditing.h"
#include "stocks/gui/RemoveStockQuestion.h"
#include "stocks/gui/ShortSettingsForm.h"
#include "stocks/gui/StockSettingsDialog.h"
#include "store/Database.h"
#include "store/gui/DatasetModel.h"
#include "store/gui/SharedDatasets.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QPushButton>
#include <QTableView>

namespace tolvanik {

WatchListCommands::WatchListCommands(MainWindow& window, QString quoteUrl)
    : QObject(&window)
    , m_window(window)
    , m_quoteUrl(std::move(quoteUrl))
{
    setObjectName(QStringLiteral("WatchListCommands"));
    // N7 and N30 both remove the selected entry; each item is found by object name in the window's
    // menus.
    const std::pair<const char*, void (WatchListCommands::*)()> bindings[] = {
        { "N21", &WatchListCommands::addSelectedStock },
        { "N6", &WatchListCommands::editSelectedStock },
        { "N7", &WatchListCommands::removeSelectedStock },
        { "N30", &WatchListCommands::removeSelectedStock },
        { "N40", &WatchListCommands::clearWatchList },
    };
    for (const auto& [name, slot] : bindings)
        connect(window.menus().item(QString::fromUtf8(name)), &QAction::triggered, this, slot);
    // Invalid indexes are ignored; the stock added is the grid's selected row, read by
    // addSelectedStock.
    connect(window.searchPanel()->grid()->view(), &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            addSelectedStock();
    });

    DatasetModel* list = window.data()->watchList();
    // The desktop monitor shows only the monitored rows: it follows "选择" at once.
    connect(list, &DatasetModel::checkFieldWritten, this, [this] { m_window.data()->monitoredStocks()->reload(); });
    // A refused write shows the message, and showChanges then refreshes the datasets from the
    // database.
    connect(list, &DatasetModel::checkFieldRefused, this, [this](const QString& message) {
        MessageBox::critical(&m_window, message);
        showChanges();
    });

    // Never shown; it opens the short settings form.
    auto* hidden = new QPushButton(&window);
    hidden->setObjectName(QStringLiteral("Button5"));
    hidden->hide();
    connect(hidden, &QPushButton::clicked, this, &WatchListCommands::showShortSettingsForm);
}

StockSettingsDialog* WatchListCommands::settingsDialog()
{
    if (!m_settings) {
        // Parented to the window and kept for later calls. It needs the database, which both
        // callers check first.
        m_settings = new StockSettingsDialog(*m_window.data()->database(), m_quoteUrl, &m_window);
        connect(m_settings, &StockSettingsDialog::watchListChanged, this, &WatchListCommands::showChanges);
    }
    return m_settings;
}

ShortSettingsForm* WatchListCommands::shortSettingsForm()
{
    if (!m_shortForm) {
        // The form asks for the watch-list selection through this callback whenever it needs it,
        // not once at creation.
        m_shortForm = new ShortSettingsForm(
            *m_window.data()->database(), [this] { return m_window.watchListGrid()->grid()->selectedId(); }, &m_window);
        connect(m_shortForm, &ShortSettingsForm::watchListChanged, this, &WatchListCommands::showChanges);
    }
    return m_shortForm;
}

void WatchListCommands::addSelectedStock()
{
    DataGrid* grid = m_window.searchPanel()->grid();
    const int row = grid->selectedRow();
    DatasetModel* master = grid->dataset();
    // A row of -1, meaning none is selected, or a missing dataset leaves nothing to add.
    if (row < 0 || !master)
        return;
    addStock(
        master->value(row, QStringLiteral("code")).toString(), master->value(row, QStringLiteral("name")).toString());
}

void WatchListCommands::addStock(const QString& code, const QString& name)
{
    Database* db = m_window.data()->database();
    // An empty code is ignored before any database lookup.
    if (!db || code.isEmpty())
        return;
    try {
        // A code already listed gives a notice instead of the dialog, and a lookup error is shown
        // with no dialog opened.
        if (FindWatchListEntryByCode(*db, code.toStdString())) {
            MessageBox::information(&m_window, QString::fromUtf8(kAlreadyListedMessage));
            return;
        }
    } catch (const DatabaseError& e) {
        MessageBox::critical(&m_window, QString::fromUtf8(e.what()));
        return;
    }
    settingsDialog()->showToAdd(code, name);
    // Monitoring is switched on once the dialog has been shown.
    m_window.monitoringCycle()->setEnabled(true);
}

void WatchListCommands::editSelectedStock()
{
    if (!m_window.data()->database())
        return;
    // The dialog gets the id of the watch-list row selected at this moment.
    settingsDialog()->showToEdit(m_window.watchListGrid()->grid()->selectedId());
    m_window.monitoringCycle()->setEnabled(true);
}

void WatchListCommands::removeSelectedStock()
{
    Database* db = m_window.data()->database();
    const qint64 id = m_window.watchListGrid()->grid()->selectedId();
    // A negative id means no watch-list row is selected.
    if (!db || id < 0)
        return;
    // The question dialog does the removal, and showChanges runs only through its callback.
    AskToRemoveStock(&m_window, *db, id, [this] { showChanges(); });
}

void WatchListCommands::clearWatchList()
{
    Database* db = m_window.data()->database();
    if (!db)
        return;
    // Clearing runs only after the user confirms, on the database captured when the question was
    // asked.
    MessageBox::confirm(&m_window, QStringLiteral("您真的要清空所有自选股吗？"), [this, db] {
        try {
            ClearWatchList(*db);
        } catch (const DatabaseError& e) {
            MessageBox::critical(&m_window, QString::fromUtf8(e.what()));
            return;
        }
        showChanges();
    });
}

void WatchListCommands::showShortSettingsForm()
{
    if (!m_window.data()->database())
        return;
    ShortSettingsForm* form = shortSettingsForm();
    form->show();
    form->raise();
    form->activateWindow();
}

void WatchListCommands::showChanges()
{
    SharedDatasets* data = m_window.data();
    // The shared datasets are refreshed first. The daily history is reloaded only if it is open,
    // so a closed one is not opened here.
    data->refreshAfterWatchListBatch();
    // Removing and emptying take daily history with them.
    if (data->dailyHistory()->isOpen())
        data->dailyHistory()->reload();
}

} // namespace tolvanik
