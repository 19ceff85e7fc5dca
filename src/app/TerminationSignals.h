#pragma once

#include <QObject>

class QSocketNotifier;

namespace tolvanik {

// Turns SIGTERM and SIGINT into a Qt signal on the GUI thread, so the program ends the way "退出"
// ends it (monitoring stopped, tray icon removed, files closed) instead of being cut off.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tolvanik
