/*
 * Connects the main window's alert menu actions to the alert windows, which are created the first
 * time a command needs them. ensureWindows() builds the condition model, the editor and the
 * management dialog together, and later commands reuse them. When the database is missing or the
 * model cannot load, no window is made and the next command tries again.
 */
#include "app/AlertCommands.h"

#include "alerts/gui/AlertConditionEditor.h"
#include "alerts/gui/AlertConditionModel.h"
#include "alerts/gui/AlertManagementDialog.h"
#include "app/MainWindow.h"
#include "app/WatchListGrid.h"
#include "quotes/ServiceConfig.h"
#include "store/Database.h"
#include "store/gui/DatasetModel.h"
#include "store/gui/SharedDatasets.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"

#include <QAction>

namespace tolvanik {

AlertCommands::AlertCommands(MainWindow& main)
    : QObject(&main)
    , m_main(main)
{
    // Actions are looked up by object name; a name the menu does not have is skipped without
    // notice.
    const std::pair<const char*, void (AlertCommands::*)()> bindings[] = {
        { "MainMenu1AlertSettings", &AlertCommands::showManagement },
        // The same as "预警设置": it does not pick the tab "预警记录".
        { "MainMenu1AlertRecords", &AlertCommands::showManagement },
        { "N25Add", &AlertCommands::addCondition },
        { "N25Edit", &AlertCommands::changeCondition },
    };
    for (const auto& [name, slot] : bindings) {
        if (QAction* a = main.menus().item(QString::fromUtf8(name)))
            connect(a, &QAction::triggered, this, slot);
    }
}

bool AlertCommands::ensureWindows()
{
    // m_management is assigned last, so it being set means all three objects exist.
    if (m_management)
        return true;
    Database* db = m_main.data()->database();
    if (!db)
        return false; // already reported when the database failed to open
    try {
        m_conditions = new AlertConditionModel(*db, this);
    } catch (const DatabaseError& e) {
        MessageBox::critical(&m_main, QString::fromUtf8(e.what()));
        return false;
    }
    // When the main window has no quote URL, the service's default URL is used.
    const QString url = m_main.quoteUrl();
    MainWindow* main = &m_main;
    m_editor = new AlertConditionEditor(
        m_conditions, db, url.isEmpty() ? QuoteServiceUrl() : url.toStdString(),
        [main]() -> std::optional<std::int64_t> {
            // Runs each time the editor asks, so it reflects the watch list at that moment; a
            // negative id means nothing is selected.
            qint64 id = main->watchListGrid()->grid()->selectedId();
            // Before any click the watch list's first row is its current one.
            if (id < 0 && main->data()->watchList()->rowCount() > 0)
                id = main->data()->watchList()->idAt(0);
            return id < 0 ? std::nullopt : std::optional<std::int64_t>(id);
        },
        &m_main);
    // Both windows are parented to the main window, so they live as long as it does.
    m_management = new AlertManagementDialog(m_conditions, m_editor, &m_main);
    return true;
}

void AlertCommands::showManagement()
{
    // When ensureWindows() fails, the command does nothing more.
    if (ensureWindows())
        m_management->showDialog();
}

void AlertCommands::addCondition()
{
    if (ensureWindows())
        m_management->addCondition();
}

void AlertCommands::changeCondition()
{
    if (ensureWindows())
        m_management->changeCondition();
}

} // namespace tolvanik
