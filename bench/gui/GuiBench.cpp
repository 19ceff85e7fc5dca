// tolvanik-gui-bench: what the window costs the GUI thread while ticks run at full speed on the
// in-process simulated market, offscreen. Prints a report, then one `name<TAB>value<TAB>unit` line
// per figure.
#include "app/DesktopWiring.h"
#include "app/MainWindow.h"
#include "app/MonitoringCycle.h"
#include "app/StockSearchPanel.h"
#include "desktop/gui/DesktopMonitor.h"
#include "desktop/gui/FloatingQuoteGrid.h"
#include "stocks/WatchList.h"
#include "store/Database.h"
#include "store/gui/SharedDatasets.h"

#include "SimulatedMarket.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace tolvanik;

namespace {

constexpr int kTicks = 100;
constexpr int kKeystrokes = 60;

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Kibibytes of the named fields summed, from a /proc file of "Name: value kB" lines.
long procKiB(const char* file, std::initializer_list<const char*> names)
{
    std::ifstream in(file);
    std::string line;
    long sum = 0;
    // Line by line: smaps_rollup begins with an address range, not a "Name: value" line.
    while (std::getline(in, line)) {
        for (const char* n : names) {
            const std::string key = std::string(n) + ":";
            if (line.compare(0, key.size(), key) == 0)
                sum += std::atol(line.c_str() + key.size());
        }
    }
    return sum;
}

std::string prepareDatabase(const QTemporaryDir& dir, int stocks)
{
    const std::string path = dir.filePath(QStringLiteral("Bench%1.db").arg(stocks)).toStdString();
    Database db = Database::create(path);
    std::vector<std::string> codes;
    Statement list = db.prepare("SELECT code FROM t_gp ORDER BY id LIMIT ?1");
    list.bind(1, stocks);
    while (list.step())
        codes.push_back(list.text(0));
    Transaction tx(db);
    const StockSettings settings { "10", "1000", "0", "0", "1" };
    for (const std::string& code : codes)
        AddToWatchList(db, code, settings);
    tx.commit();
    return path;
}

struct TickFigures {
    double cpuPerTickMs = 0;
    double stallWorstMs = 0;
    double stallP99Ms = 0;
};

// A 5 ms timer on the GUI thread: the gaps between its firings show how long the loop was busy.
class StallProbe final : public QObject {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_gaps.push_back((now - m_last) / 1e6);
            m_last = now;
        });
    }
    void start()
    {
        m_gaps.clear();
        m_last = -1;
        m_clock.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double worst() const { return m_gaps.empty() ? 0 : *std::max_element(m_gaps.begin(), m_gaps.end()); }
    double percentile(double p) const
    {
        if (m_gaps.empty())
            return 0;
        std::vector<double> sorted = m_gaps;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * (sorted.size() - 1) + 0.5))];
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    std::vector<double> m_gaps;
};

struct Window {
    SharedDatasets data;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<DesktopMonitor> monitor;
    std::unique_ptr<FloatingQuoteGrid> grid;
};

std::unique_ptr<Window> openWindow(const std::string& path, const std::string& quoteUrl)
{
    auto w = std::make_unique<Window>();
    if (!w->data.open(QString::fromStdString(path))) {
        std::fprintf(stderr, "gui-bench: %s\n", qPrintable(w->data.lastError()));
        return nullptr;
    }
    MainWindowOptions options;
    options.quoteUrl = QString::fromStdString(quoteUrl);
    options.trayAvailable = [] { return false; };
    options.monitoringIntervalMs = 0; // full speed: the next tick as soon as the last one ended
    w->main = std::make_unique<MainWindow>(&w->data, options);
    w->monitor = std::make_unique<DesktopMonitor>(w->data);
    w->grid = std::make_unique<FloatingQuoteGrid>(w->data);
    ConnectDesktopWindows(*w->main, *w->monitor, *w->grid);
    w->main->show();
    w->monitor->show();
    w->grid->show();
    return w;
}

// Runs the event loop until the cycle has finished `ticks` ticks; the loop is the application's own.
TickFigures measureTicks(QApplication& app, Window& w, int ticks)
{
    TickFigures f;
    StallProbe probe;
    MonitoringCycle* cycle = w.main->monitoringCycle();
    QEventLoop loop;
    int done = 0;
    double cpuStart = 0;
    QObject::connect(cycle, &MonitoringCycle::tickFinished, &app, [&] {
        // The first tick opens the worker's connection and warms the caches: not counted.
        if (done == 0) {
            cpuStart = threadCpuMs();
            probe.start();
        }
        if (++done > ticks) {
            cycle->setEnabled(false);
            probe.stop();
            f.cpuPerTickMs = (threadCpuMs() - cpuStart) / ticks;
            // Let what the last tick queued run before the loop ends. Not QApplication::quit(): it
            // first closes the windows, and the main window refuses, going to the tray instead.
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        }
    });
    w.main->startUp();
    if (!cycle->isEnabled()) {
        std::fprintf(stderr, "gui-bench: monitoring did not start\n");
        return f;
    }
    loop.exec();
    QObject::disconnect(cycle, &MonitoringCycle::tickFinished, &app, nullptr);
    f.stallWorstMs = probe.worst();
    f.stallP99Ms = probe.percentile(0.99);
    return f;
}

struct KeystrokeFigures {
    double medianMs = 0;
    double worstMs = 0;
};

KeystrokeFigures measureKeystrokes(Window& w)
{
    w.main->showSearchPanel();
    StockSearchPanel* panel = w.main->searchPanel();
    QApplication::processEvents();
    // Typing a code, a name's initials and a name, with the box emptied between them.
    const QStringList texts { "6", "60", "600", "6000", "60003", "600036", "", "z", "zs", "zsy", "zsyh", "", "平",
        "平安", "平安银", "", "s", "sh", "sh6", "", "0", "00", "000", "0000", "00000", "000001", "" };
    std::vector<double> times;
    for (int i = 0; i < kKeystrokes; ++i) {
        QElapsedTimer t;
        t.start();
        panel->searchBox()->setText(texts[i % texts.size()]);
        panel->repaint();
        times.push_back(t.nsecsElapsed() / 1e6);
        if (qEnvironmentVariableIsSet("KEYS_VERBOSE"))
            std::fprintf(stderr, "keystroke \"%s\": %.2f ms\n", qPrintable(texts[i % texts.size()]), times.back());
    }
    std::sort(times.begin(), times.end());
    return { times[times.size() / 2], times.back() };
}

// With --slow-events, every event the GUI thread took longer than 8 ms over is printed with its
// receiver: where the stalls come from.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool reportSlowEvents = false;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!reportSlowEvents || m_depth > 0)
            return QApplication::notify(receiver, event);
        // Taken before: the event may delete its receiver (DeferredDelete).
        const int type = event->type();
        const char* className = receiver->metaObject()->className();
        const QString name = receiver->objectName();
        ++m_depth;
        QElapsedTimer t;
        t.start();
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = t.nsecsElapsed() / 1e6;
        static const double threshold
            = qEnvironmentVariableIsSet("SLOW_MS") ? qEnvironmentVariable("SLOW_MS").toDouble() : 8;
        static QElapsedTimer clock = [] {
            QElapsedTimer c;
            c.start();
            return c;
        }();
        if (ms > threshold)
            std::fprintf(stderr, "slow event at %.1f: %.1f ms: type %d to %s \"%s\"\n", clock.nsecsElapsed() / 1e6, ms,
                type, className, qPrintable(name));
        return result;
    }

private:
    int m_depth = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each line as soon as it is known, also into a file: a slow build may be stopped half way.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    TimedApplication app(argc, argv);
    // The offscreen platform cannot shape windows and says so at every change of shape.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (!message.startsWith(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
        if (type == QtFatalMsg)
            std::abort();
    });
    QApplication::setQuitOnLastWindowClosed(false);
    sim::SimOptions options;
    sim::SimulatedMarket market(options);
    market.start(0);
    QTemporaryDir dir;

    std::vector<std::pair<std::string, std::string>> figures;
    const auto add = [&figures](const std::string& name, double value, const char* unit) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f\t%s", value, unit);
        figures.emplace_back(name, text);
    };

    // --ticks-1000=N runs fewer ticks at 1,000 stocks, for builds that take seconds a tick there.
    int ticks1000 = kTicks;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--ticks-1000=", 0) == 0)
            ticks1000 = std::max(1, std::atoi(arg.c_str() + 13));
        else if (arg == "--slow-events")
            app.reportSlowEvents = true;
    }

    for (int stocks : { 100, 1000 }) {
        const int ticks = stocks == 1000 ? ticks1000 : kTicks;
        const std::string path = prepareDatabase(dir, stocks);
        std::unique_ptr<Window> w = openWindow(path, market.baseUrl());
        if (!w)
            return 1;
        const TickFigures f = measureTicks(app, *w, ticks);
        std::printf("%d stocks, %d ticks: GUI thread %.2f ms CPU per tick; 5 ms timer gap worst %.2f ms, p99 %.2f ms\n",
            stocks, ticks, f.cpuPerTickMs, f.stallWorstMs, f.stallP99Ms);
        const std::string n = std::to_string(stocks);
        add("gui_cpu_per_tick_" + n, f.cpuPerTickMs, "ms");
        add("stall_worst_" + n, f.stallWorstMs, "ms");
        add("stall_p99_" + n, f.stallP99Ms, "ms");
        if (stocks == 100) {
            const KeystrokeFigures k = measureKeystrokes(*w);
            std::printf("%d search keystrokes with repaint: median %.2f ms, worst %.2f ms\n", kKeystrokes, k.medianMs,
                k.worstMs);
            add("keystroke_median", k.medianMs, "ms");
            add("keystroke_worst", k.worstMs, "ms");
            // SMAPS_COPY=FILE keeps the mappings behind the figure, to see where the memory goes.
            if (!qEnvironmentVariableIsEmpty("SMAPS_COPY"))
                std::ofstream(qEnvironmentVariable("SMAPS_COPY").toStdString())
                    << std::ifstream("/proc/self/smaps").rdbuf();
            const double privateMB = procKiB("/proc/self/smaps_rollup", { "Private_Clean", "Private_Dirty" }) / 1024.0;
            // Private_Clean is mostly the code of libraries no other process maps (Qt, ICU, the
            // simulated market's): what the program itself made is the dirty part.
            const double dirtyMB = procKiB("/proc/self/smaps_rollup", { "Private_Dirty" }) / 1024.0;
            const double residentMB = procKiB("/proc/self/status", { "VmRSS" }) / 1024.0;
            std::printf("memory with %d stocks: private %.1f MB (of it dirty %.1f MB), resident %.1f MB\n", stocks,
                privateMB, dirtyMB, residentMB);
            add("private_memory_100", privateMB, "MB");
            add("private_dirty_memory_100", dirtyMB, "MB");
            add("resident_memory_100", residentMB, "MB");
        }
    }
    for (const auto& [name, value] : figures)
        std::printf("%s\t%s\n", name.c_str(), value.c_str());
    return 0;
}
