#pragma once

#include "quotes/Refresh.h"
#include "store/gui/SharedDatasets.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(tolvanik::TickResult)

namespace tolvanik {

class TickWorker;

// The monitoring timer: one tick at a time on a worker thread with its own connection; the next
// tick starts an interval after the previous one ended. Stopping during a tick ends its requests at
// once (it writes nothing more) and starts no further tick; starting during a tick never starts a
// second one.
class MonitoringCycle final : public QObject {
    Q_OBJECT

public:
    MonitoringCycle(QString databasePath, QString quoteUrl, QObject* parent = nullptr);
    ~MonitoringCycle() override;

    // On means a tick comes an interval after now (or after the running tick).
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    bool isTickRunning() const { return m_running; }
    void setInterval(int ms) { m_intervalMs = ms; }
    int interval() const { return m_intervalMs; }
    // From now on the pause between ticks follows the market: the interval while a session is
    // open, outside once a minute and never past the next opening (NextPollDelay). The clock
    // says what time it is; tests pass their own. Without it the interval always applies.
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    void followMarketHours(Clock clock);
    // True when the last scheduled pause was the slow one of a closed market.
    bool isMarketClosed() const { return m_marketClosed; }
    // The pause before the tick now due (for tests and the status bar).
    int nextDelay() const { return m_nextDelayMs; }
    // Whether an alerting stock with check1 may shake the desktop monitor now; read by the worker.
    void setShakeAllowed(bool allowed) { m_shakeAllowed->store(allowed); }

signals:
    void tickStarted();
    // Watch-list batches were committed; it carries the values they wrote. Batches that reach the
    // GUI thread together come as one (a few hundred rows per turn of its event loop), all of them
    // before the tick's end.
    void watchListBatchDone(const tolvanik::WatchListBatchValues& batch);
    void indexBatchDone();
    void shakeRequested(const QString& code);
    void tickFinished(const tolvanik::TickResult& result);
    // The tick ended with a database error; monitoring is now off.
    void databaseError(const QString& message);
    void enabledChanged(bool on);
    void marketClosedChanged(bool closed);

private:
    void startTick();
    void scheduleTick();
    void onTickDone(const tolvanik::TickResult& result);
    void finishTick(const tolvanik::TickResult& result);
    void takeWatchListBatch(const tolvanik::WatchListBatchValues& batch);
    // Hands on the next part of the batches taken; the rest follows at the next turn of the loop.
    void flushWatchListBatches();
    void postFlush();

    QThread m_thread;
    TickWorker* m_worker;
    QTimer m_timer;
    int m_intervalMs = 1500;
    int m_nextDelayMs = 1500;
    Clock m_clock;
    bool m_marketClosed = false;
    bool m_enabled = false;
    bool m_running = false;
    WatchListBatchValues m_pendingBatches; // taken; handed on from m_pendingOffset
    std::size_t m_pendingOffset = 0;
    bool m_flushPosted = false;
    std::optional<TickResult> m_finishedTick; // ended while its values were still being handed on
    std::shared_ptr<std::atomic<bool>> m_shakeAllowed;
    // Set when monitoring stops or the cycle goes, so a tick waiting on the network ends at once.
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace tolvanik
