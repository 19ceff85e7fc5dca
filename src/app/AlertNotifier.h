#pragma once

#include "alerts/AlertNotices.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <functional>

namespace tolvanik {

class DesktopMonitor;
class MainWindow;
struct TickResult;

// Announces an alert mark when it appears, once, not on every tick while it stays: a tray
// notification ("招商银行 涨过 41.00，现价 41.26") while "通知提醒" is checked, a beep while
// "声音提醒" is checked. Without a tray icon on show the note goes to the status bar's third
// panel and stays there for a while, over the ticks' own notes.
class AlertNotifier final : public QObject {
    Q_OBJECT

public:
    AlertNotifier(MainWindow& main, DesktopMonitor& monitor);
    // Tests count beeps instead of hearing them.
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }
    void onTickFinished(const TickResult& result);

private:
    static constexpr int kKeepNoteMs = 10000;

    MainWindow& m_main;
    DesktopMonitor& m_monitor;
    AlertNotices m_notices;
    std::function<void()> m_beep;
    QString m_note;
    QDeadlineTimer m_keepNoteUntil;
};

} // namespace tolvanik
