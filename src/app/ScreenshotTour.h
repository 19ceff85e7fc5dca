#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tolvanik {

class MainWindow;
class StartUpSequence;

// `tolvanik --screenshots DIR`: after two ticks on the simulated market, writes a PNG of every
// window in its main states. Each step waits for the event loop, never for a nested one.
class ScreenshotTour final : public QObject {
    Q_OBJECT

public:
    ScreenshotTour(StartUpSequence& app, QString directory, QObject* parent = nullptr);
    // Call once the windows exist.
    void start();

signals:
    // 0 when every picture was written.
    void finished(int exitCode);

private:
    void afterTicks();
    void runStep();
    // The settings dialog in add mode for the first master-list stock not yet on the watch list.
    void addFirstUnlistedStock(MainWindow* main);
    bool save(QWidget* widget, const QString& name);
    void fail(const QString& why);
    // The next step waits until done() holds (a job running on a worker thread).
    void waitUntil(std::function<bool()> done);

    StartUpSequence& m_app;
    QString m_dir;
    int m_ticks = 0;
    bool m_done = false;
    std::vector<std::function<void()>> m_steps;
    std::size_t m_next = 0;
    int m_failures = 0;
    std::function<bool()> m_waitUntil;
    int m_waitedMs = 0;
};

} // namespace tolvanik
