/*
 * After each successful monitoring tick, passes the watch list's row alerts to m_notices and
 * delivers whatever notices it returns. Notices appear as a tray balloon, or as a status-bar note
 * kept in front for kKeepNoteMs when the tray icon cannot show one. The sound menu item adds a
 * beep.
 */
#include "app/AlertNotifier.h"

#include "app/MainStatusBar.h"
#include "app/MainWindow.h"
#include "app/MonitoringCycle.h"
#include "app/TrayIcon.h"
#include "desktop/gui/DesktopMonitor.h"

#include <QAction>
#include <QApplication>
#include <QStringList>

namespace tolvanik {

AlertNotifier::AlertNotifier(MainWindow& main, DesktopMonitor& monitor)
    : QObject(&monitor) // it lives no longer than the menu items it reads
    , m_main(main)
    , m_monitor(monitor)
    , m_beep([] { QApplication::beep(); })
{
    connect(main.monitoringCycle(), &MonitoringCycle::tickFinished, this, &AlertNotifier::onTickFinished);
}

void AlertNotifier::onTickFinished(const TickResult& result)
{
    // A failed tick is skipped entirely, including putting the held note back.
    if (!result.ok())
        return;
    const std::vector<AlertNotice> notices = m_notices.update(result.watchList.rowAlerts);
    MainStatusBar* statusBar = m_main.statusBarPanels();
    if (notices.empty()) {
        // The tick has just written its own note; ours stays in front for a while.
        if (!m_note.isEmpty() && !m_keepNoteUntil.hasExpired())
            statusBar->setNote(m_note);
        else
            m_note.clear();
        return;
    }
    QStringList lines;
    for (const AlertNotice& notice : notices)
        lines << QString::fromStdString(notice.text);
    // With the notice item off, nothing is shown, but the beep below can still sound.
    if (m_monitor.alertNoticeAction()->isChecked()) {
        TrayIcon* tray = m_main.trayIcon();
        if (tray->isAvailable() && tray->isIconShown()) {
            tray->showBalloon(QStringLiteral("价格预警"), lines.join(QLatin1Char('\n')), 10000);
        } else {
            // The notices are joined into one line for the status bar.
            m_note = lines.join(QStringLiteral("；"));
            m_keepNoteUntil = QDeadlineTimer(kKeepNoteMs);
            statusBar->setNote(m_note);
        }
    }
    if (m_monitor.alertSoundAction()->isChecked())
        m_beep();
}

} // namespace tolvanik
