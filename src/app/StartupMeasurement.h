#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

namespace tolvanik {

class StartUpSequence;

// `tolvanik --measure`: the time from the process's start to the first painted main window, and
// the resident memory after a number of ticks over a watch list of that many stocks.
class StartupMeasurement final : public QObject {
    Q_OBJECT

public:
    static constexpr int kStocks = 100;
    static constexpr int kTicks = 100;

    // A fresh database with kStocks monitored stocks in the folder; returns its path.
    static QString prepareDatabase(const QString& folder);
    // Seconds since the process started, as the kernel counts it (10 ms steps).
    static double secondsSinceProcessStart();

    StartupMeasurement(StartUpSequence& app, QElapsedTimer sinceMain, QObject* parent = nullptr);
    void start();

signals:
    void finished(int exitCode);

private:
    StartUpSequence& m_app;
    QElapsedTimer m_sinceMain;
    int m_ticks = 0;
};

} // namespace tolvanik
