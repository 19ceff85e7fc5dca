/*
 * Supports the --measure run. prepareDatabase() builds a fresh database with up to kStocks stocks
 * on the watch list, and secondsSinceProcessStart() reads the Linux /proc files to time the
 * process from its start. start() waits for the main window's first paint, prints both times and
 * the resident memory, then drives the monitoring cycle at a 20 ms interval until kTicks ticks
 * have finished, prints the memory again and emits finished.
 */
#include "app/StartupMeasurement.h"

#include "app/MainWindow.h"
#include "app/MonitoringCycle.h"
#include "app/StartUpSequence.h"
#include "quotes/ProcessMemory.h"
#include "stocks/WatchList.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace tolvanik {

QString StartupMeasurement::prepareDatabase(const QString& folder)
{
    const std::string path = QDir(folder).filePath(QStringLiteral("Measure.db")).toStdString();
    Database db = Database::create(path);
    std::vector<std::string> codes;
    // The first kStocks codes by id; fewer when the table holds fewer rows.
    Statement list = db.prepare("SELECT code FROM t_gp ORDER BY id LIMIT ?1");
    list.bind(1, kStocks);
    while (list.step())
        codes.push_back(list.text(0));
    // All the adds go into one transaction, which commit() ends.
    Transaction tx(db);
    StockSettings settings { "10", "1000", "0", "0", "1" };
    for (const std::string& code : codes)
        AddToWatchList(db, code, settings);
    tx.commit();
    return QString::fromStdString(path);
}

double StartupMeasurement::secondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    // -1 when either file cannot be opened.
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 of the whole line
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    // The start time counts clock ticks since boot; e.g. uptime 1000.50 s and a start at 99950
    // ticks at 100 ticks per second gives 1000.50 - 999.50 = 1.00 s.
    return up - startTicks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

StartupMeasurement::StartupMeasurement(StartUpSequence& app, QElapsedTimer sinceMain, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_sinceMain(sinceMain)
{
}

void StartupMeasurement::start()
{
    MainWindow* main = m_app.mainWindow();
    // Everything waits for the first paint, so start() must be connected before the main window
    // paints.
    connect(main, &MainWindow::firstPainted, this, [this, main] {
        std::printf("first painted main window: %lld ms after main(), %.0f ms after process start; resident %ld KiB\n",
            static_cast<long long>(m_sinceMain.elapsed()), secondsSinceProcessStart() * 1000.0, ResidentMemoryKiB());
        std::fflush(stdout);
        MonitoringCycle* cycle = main->monitoringCycle();
        cycle->setEnabled(false);
        cycle->setInterval(20);
        connect(cycle, &MonitoringCycle::tickFinished, this, [this, cycle](const TickResult& r) {
            // Ticks before the kTicks-th only count; the last one switches the cycle off and
            // reports.
            if (++m_ticks < kTicks)
                return;
            cycle->setEnabled(false);
            std::printf("after %d ticks with %d monitored stocks (%d rows written in the last): resident %ld KiB\n",
                m_ticks, kStocks, r.watchList.rowsWritten, ResidentMemoryKiB());
            emit finished(0);
        });
        // A database error during the run ends it with exit code 1.
        connect(cycle, &MonitoringCycle::databaseError, this, [this](const QString& m) {
            std::fprintf(stderr, "measure: %s\n", qPrintable(m));
            emit finished(1);
        });
        cycle->setEnabled(true);
    });
}

} // namespace tolvanik
