#include "app/MonitoringCycle.h"

#include "calendar/MarketSession.h"
#include "quotes/Fetch.h"
#include "quotes/QuoteSource.h"
#include "store/Database.h"

#include <utility>

namespace tolvanik {

// Lives on the worker thread: its own connection, its own HTTP clients, the streaks of the run.
class TickWorker final : public QObject {
    Q_OBJECT

public:
    TickWorker(QString databasePath, QString quoteUrl, std::shared_ptr<std::atomic<bool>> shakeAllowed,
        std::shared_ptr<std::atomic<bool>> cancel)
        : m_path(std::move(databasePath))
        , m_url(std::move(quoteUrl))
        , m_shakeAllowed(std::move(shakeAllowed))
        , m_cancel(std::move(cancel))
    {
    }

    void tick()
    {
        TickResult result;
        try {
            if (!m_db)
                m_db = std::make_unique<Database>(Database::open(m_path.toStdString()));
            if (!m_fetcher) {
                m_fetcher = std::make_unique<Fetcher>(m_cancel.get());
                m_quotes = std::make_unique<HttpQuoteSource>(*m_fetcher, m_url.toStdString());
            }
            result = RunMonitoringTick(
                *m_db, *m_quotes, m_streaks,
                [this](const std::string& code) {
                    if (!m_shakeAllowed->load())
                        return false;
                    emit shakeRequested(QString::fromStdString(code));
                    return true;
                },
                [this](WatchListBatch batch) { emit watchListBatchDone(ToDatasetValues(std::move(batch))); },
                [this] { emit indexBatchDone(); });
        } catch (const DatabaseError& e) {
            result.databaseError = e.what();
        } catch (const std::exception& e) {
            // Anything else ends the tick the same way, so monitoring always hears that it ended.
            result.databaseError = e.what();
        } catch (...) {
            result.databaseError = "监控时发生未知错误";
        }
        TrimWorkingSet();
        emit done(result);
    }

signals:
    void watchListBatchDone(const tolvanik::WatchListBatchValues& batch);
    void indexBatchDone();
    void shakeRequested(const QString& code);
    void done(const tolvanik::TickResult& result);

private:
    QString m_path;
    QString m_url;
    std::shared_ptr<std::atomic<bool>> m_shakeAllowed;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Fetcher> m_fetcher;
    std::unique_ptr<HttpQuoteSource> m_quotes;
    StreakBook m_streaks;
};

MonitoringCycle::MonitoringCycle(QString databasePath, QString quoteUrl, QObject* parent)
    : QObject(parent)
    , m_shakeAllowed(std::make_shared<std::atomic<bool>>(false))
    , m_cancel(std::make_shared<std::atomic<bool>>(false))
{
    qRegisterMetaType<tolvanik::TickResult>();
    qRegisterMetaType<tolvanik::WatchListBatchValues>();
    m_worker = new TickWorker(std::move(databasePath), std::move(quoteUrl), m_shakeAllowed, m_cancel);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &TickWorker::watchListBatchDone, this, &MonitoringCycle::takeWatchListBatch);
    connect(m_worker, &TickWorker::indexBatchDone, this, &MonitoringCycle::indexBatchDone);
    connect(m_worker, &TickWorker::shakeRequested, this, &MonitoringCycle::shakeRequested);
    connect(m_worker, &TickWorker::done, this, &MonitoringCycle::onTickDone);
    m_thread.setObjectName(QStringLiteral("monitoring"));
    m_thread.start();
    m_timer.setSingleShot(true);
    // The pause up to a session's opening must end on time, not within a coarse timer's 5 %.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MonitoringCycle::startTick);
}

MonitoringCycle::~MonitoringCycle()
{
    m_cancel->store(true);
    m_timer.stop();
    m_thread.quit();
    m_thread.wait();
}

void MonitoringCycle::setEnabled(bool on)
{
    const bool changed = on != m_enabled;
    m_enabled = on;
    if (!on) {
        m_timer.stop();
        // A tick waiting on the network ends now and writes nothing more.
        if (m_running)
            m_cancel->store(true);
    } else if (!m_running && !m_timer.isActive()) {
        // The first tick comes soon at any hour: the last prices are worth seeing when closed too.
        m_nextDelayMs = m_intervalMs;
        m_timer.start(m_intervalMs);
    }
    if (changed)
        emit enabledChanged(on);
}

void MonitoringCycle::followMarketHours(Clock clock) { m_clock = std::move(clock); }

void MonitoringCycle::scheduleTick()
{
    m_nextDelayMs = m_intervalMs;
    bool closed = false;
    if (m_clock) {
        const std::chrono::system_clock::time_point now = m_clock();
        closed = !IsMarketOpen(now);
        m_nextDelayMs = static_cast<int>(NextPollDelay(now, std::chrono::milliseconds(m_intervalMs)).count());
    }
    m_timer.start(m_nextDelayMs);
    if (closed != m_marketClosed) {
        m_marketClosed = closed;
        emit marketClosedChanged(closed);
    }
}

void MonitoringCycle::startTick()
{
    if (!m_enabled || m_running)
        return;
    m_running = true;
    m_cancel->store(false);
    emit tickStarted();
    QMetaObject::invokeMethod(m_worker, &TickWorker::tick, Qt::QueuedConnection);
}

void MonitoringCycle::takeWatchListBatch(const WatchListBatchValues& batch)
{
    // A tick of many stocks sends many batches at once: the grids take them in one go, so the
    // window is busy once per turn of its loop instead of once per batch.
    if (m_pendingBatches.ids.empty() && !m_pendingBatches.monitoredIds) {
        m_pendingBatches = batch;
        m_pendingOffset = 0;
    } else if (batch.fields != m_pendingBatches.fields) {
        while (!m_pendingBatches.ids.empty() || m_pendingBatches.monitoredIds)
            flushWatchListBatches();
        m_pendingBatches = batch;
        m_pendingOffset = 0;
    } else {
        m_pendingBatches.ids.insert(m_pendingBatches.ids.end(), batch.ids.begin(), batch.ids.end());
        m_pendingBatches.values.insert(m_pendingBatches.values.end(), batch.values.begin(), batch.values.end());
        if (batch.monitoredIds)
            m_pendingBatches.monitoredIds = batch.monitoredIds;
    }
    postFlush();
}

void MonitoringCycle::postFlush()
{
    if (m_flushPosted)
        return;
    m_flushPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_flushPosted = false;
            flushWatchListBatches();
        },
        Qt::QueuedConnection);
}

void MonitoringCycle::flushWatchListBatches()
{
    if (m_pendingBatches.ids.empty() && !m_pendingBatches.monitoredIds)
        return;
    // At most a few hundred rows per turn of the event loop: a thousand rows at once would keep
    // the window from answering the user for as long as they take.
    constexpr std::size_t kRowsPerTurn = 250;
    const std::size_t fieldCount = static_cast<std::size_t>(m_pendingBatches.fields.size());
    const std::size_t first = m_pendingOffset;
    const std::size_t end = std::min(m_pendingBatches.ids.size(), first + kRowsPerTurn);
    WatchListBatchValues part;
    part.fields = m_pendingBatches.fields;
    part.monitoredIds = std::exchange(m_pendingBatches.monitoredIds, std::nullopt);
    part.ids.assign(m_pendingBatches.ids.begin() + static_cast<std::ptrdiff_t>(first),
        m_pendingBatches.ids.begin() + static_cast<std::ptrdiff_t>(end));
    part.values.assign(m_pendingBatches.values.begin() + static_cast<std::ptrdiff_t>(first * fieldCount),
        m_pendingBatches.values.begin() + static_cast<std::ptrdiff_t>(end * fieldCount));
    m_pendingOffset = end;
    if (m_pendingOffset >= m_pendingBatches.ids.size()) {
        m_pendingBatches = {};
        m_pendingOffset = 0;
    } else {
        postFlush();
    }
    emit watchListBatchDone(part);
    // The tick's end is told once all its values are shown.
    if (m_pendingBatches.ids.empty() && m_finishedTick) {
        const TickResult result = *std::exchange(m_finishedTick, std::nullopt);
        finishTick(result);
    }
}

void MonitoringCycle::onTickDone(const TickResult& result)
{
    // The tick's values are shown before its end is.
    if (!m_pendingBatches.ids.empty() || m_pendingBatches.monitoredIds) {
        m_finishedTick = result;
        postFlush();
        return;
    }
    finishTick(result);
}

void MonitoringCycle::finishTick(const TickResult& result)
{
    m_running = false;
    if (result.databaseError) {
        const bool was = m_enabled;
        m_enabled = false;
        m_timer.stop();
        emit tickFinished(result);
        if (was)
            emit enabledChanged(false);
        emit databaseError(QString::fromStdString(*result.databaseError));
        return;
    }
    if (m_enabled)
        scheduleTick();
    emit tickFinished(result);
}

} // namespace tolvanik

#include "MonitoringCycle.moc"
