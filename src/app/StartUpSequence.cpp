/*
 * Reads the command-line options and runs start-up in two phases. begin() sets application-wide
 * behaviour, resolves the database path, takes the single-instance lock for that path, starts the
 * simulated market in demo mode and shows the splash. createWindows() then runs on the splash's
 * first paint or after 500 ms, whichever comes first, and m_created makes it run once; it opens
 * the data module, builds the main window, the desktop windows and the about box, removes the
 * splash, reports a database that did not open and queues any menu triggers. The destructor tears
 * these down in a fixed order.
 */
#include "app/StartUpSequence.h"

#include "app/AboutBox.h"
#include "app/DesktopWiring.h"
#include "app/InstanceGuard.h"
#include "app/MainWindow.h"
#include "app/SplashScreen.h"
#include "desktop/gui/DesktopMonitor.h"
#include "desktop/gui/FloatingQuoteGrid.h"
#include "quotes/ServiceConfig.h"
#include "store/Database.h"
#include "store/gui/SharedDatasets.h"
#include "widgets/DatabaseMessages.h"
#include "widgets/DialogsOnTop.h"
#include "widgets/MessageBox.h"

#include "DemoDatabase.h"
#include "SimulatedMarket.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

namespace tolvanik {

const char* StartOptionsUsage()
{
    return "usage: tolvanik [--demo] [--db PATH] [--screenshots DIR] [--measure] [--trigger FORM.ITEM]...\n"
           "  --demo             run on the simulated market with its own database (Data/Demo.db)\n"
           "  --db PATH          open this database instead of Data/Data.db\n"
           "  --screenshots DIR  write a picture of every window into DIR and end\n"
           "  --measure          report start-up time and memory after 100 ticks with 100 stocks\n"
           "  --trigger FORM.ITEM  choose this menu item once the windows are up (e.g. Fmain.N23)\n";
}

// args[0] is skipped as the program name; arguments not starting with "--", such as Qt's one-dash
// options, are passed over. --screenshots and --measure also switch on demo mode, and
// --screenshots asks for a fresh demo database. For example, {"tolvanik", "--db"} sets error to
// "--db needs a value" and returns nothing.
std::optional<StartOptions> ParseStartOptions(const std::vector<std::string>& args, std::string& error)
{
    StartOptions o;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value by advancing i, so the loop does not read it again
        // as an option; a value that itself starts with "--" is still taken.
        auto value = [&](QString& into) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            into = QString::fromStdString(args[++i]);
            return true;
        };
        if (a == "--demo") {
            o.demo = true;
        } else if (a == "--db") {
            if (!value(o.databasePath))
                return std::nullopt;
        } else if (a == "--screenshots") {
            if (!value(o.screenshotsDir))
                return std::nullopt;
            o.demo = true;
            o.freshDemoDatabase = true;
        } else if (a == "--trigger") {
            QString item;
            if (!value(item))
                return std::nullopt;
            o.triggers << item;
        } else if (a == "--measure") {
            o.measure = true;
            o.demo = true;
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    return o;
}

StartUpSequence::StartUpSequence(StartOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
}

StartUpSequence::~StartUpSequence()
{
    // The main form stops its worker before the data module and the market go.
    delete m_splash;
    // The lock goes before a temporary folder that holds it.
    delete m_instance;
    // The windows go before the data module they read; m_tempDir and m_market are destroyed
    // afterwards in reverse declaration order, so the temporary folder and the market outlive the
    // database.
    m_floatingGrid.reset();
    m_desktopMonitor.reset();
    m_mainWindow.reset();
    m_data.reset();
}

void StartUpSequence::startDemoMarket()
{
    m_market = std::make_unique<sim::SimulatedMarket>();
    m_market->start(0);
    // Before anything reads the service addresses.
    UseOneServiceForAll(m_market->baseUrl());
}

// Order of choice: an explicit --db path, then the default path outside demo mode, then a new
// Demo.db in a temporary folder for a fresh demo, else the default demo path. The temporary folder
// lives as long as m_tempDir.
void StartUpSequence::resolveDatabasePath()
{
    m_databasePath = m_options.databasePath;
    if (!m_databasePath.isEmpty())
        return;
    if (!m_options.demo) {
        m_databasePath = QString::fromStdString(DefaultDatabasePath());
        return;
    }
    if (m_options.freshDemoDatabase) {
        m_tempDir = std::make_unique<QTemporaryDir>();
        m_databasePath = m_tempDir->filePath(QStringLiteral("Demo.db"));
    } else {
        m_databasePath = QString::fromStdString(sim::DefaultDemoDatabasePath());
    }
}

bool StartUpSequence::begin()
{
    QApplication::setApplicationName(QStringLiteral("Tolvanik"));
    // Closing the last visible dialog while the main window sits in the tray must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    DialogsOnTop::install();
    // Resolved before the guard, which is made per database path.
    resolveDatabasePath();
    // Two programs writing one database would undo each other's figures.
    m_instance = new InstanceGuard(m_databasePath, this);
    if (!m_instance->acquire())
        return false;
    // An activation request that comes before the main window exists is kept as pending and
    // answered in createWindows().
    connect(m_instance, &InstanceGuard::activationRequested, this, &StartUpSequence::bringMainWindowForward);
    if (m_options.demo)
        startDemoMarket();

    m_splash = new SplashScreen;
    // Queued with a zero timer so the windows are built after the paint event has returned, not
    // inside it; whichever of this and the 500 ms timer comes second finds m_created set and does
    // nothing.
    connect(m_splash, &SplashScreen::painted, this,
        [this] { QTimer::singleShot(0, this, &StartUpSequence::createWindows); });
    // A desktop that never paints the splash must not hold the program back.
    QTimer::singleShot(500, this, &StartUpSequence::createWindows);
    m_splash->showCentred();
    return true;
}

// Restores the main window from the tray, or marks the request pending when the window does not
// exist yet.
void StartUpSequence::bringMainWindowForward()
{
    if (!m_mainWindow) {
        m_activationPending = true;
        return;
    }
    m_mainWindow->restoreFromTray();
}

// Each trigger splits at its first dot: "A.B.C" gives form "A" and item "B.C". The first top-level
// widget with that object name holding a QAction of that name anywhere below it wins; an unknown
// trigger only warns, and the rest still run.
void StartUpSequence::runTriggers()
{
    for (const QString& trigger : std::as_const(m_options.triggers)) {
        const QString form = trigger.section(QLatin1Char('.'), 0, 0);
        const QString item = trigger.section(QLatin1Char('.'), 1);
        QAction* action = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == form && (action = window->findChild<QAction*>(item)))
                break;
        }
        if (action)
            action->trigger();
        else
            qWarning("tolvanik: no menu item %s", qPrintable(trigger));
    }
}

void StartUpSequence::createWindows()
{
    if (m_created)
        return;
    m_created = true;

    // Covers a call that did not go through begin().
    if (m_databasePath.isEmpty())
        resolveDatabasePath();
    // Only when no --db was given and the market runs; an error building the demo database is
    // swallowed here and shows up when open() fails.
    if (m_options.demo && m_options.databasePath.isEmpty() && m_market) {
        try {
            sim::EnsureDemoDatabase(m_databasePath.toStdString(), *m_market);
        } catch (const DatabaseError&) {
            // Reported below, when the data module fails to open it.
        }
    }

    m_data = std::make_unique<SharedDatasets>();
    // The result is kept rather than acted on: the windows are built either way and the error is
    // shown after the window is up.
    const bool opened = m_data->open(m_databasePath);

    MainWindowOptions windowOptions;
    if (m_options.demo)
        windowOptions.captionSuffix = QStringLiteral(" [演示]");
    // The simulated market trades at any hour; only the real one closes.
    windowOptions.followMarketHours = !m_options.demo && QuotesFromPublicService();
    m_mainWindow = std::make_unique<MainWindow>(m_data.get(), windowOptions);
    // The secondary windows follow, all hidden; dialogs are made when first opened.
    m_desktopMonitor = std::make_unique<DesktopMonitor>(*m_data);
    m_floatingGrid = std::make_unique<FloatingQuoteGrid>(*m_data);
    ConnectDesktopWindows(*m_mainWindow, *m_desktopMonitor, *m_floatingGrid);
    m_about = new AboutBox(m_mainWindow.get());
    m_mainWindow->setAboutBox(m_about);
    m_mainWindow->startUp();

    // Deleted through the event loop rather than at once, and set to null so the destructor does
    // not delete it again.
    if (m_splash) {
        m_splash->hide();
        m_splash->deleteLater();
        m_splash = nullptr;
    }
    m_mainWindow->show();
    // Once the window is up, so the box is not lost behind it or taken down with the splash.
    if (!opened)
        m_mainWindow->reportDatabaseNotOpen(DatabaseOpenErrorText(m_databasePath, m_data->lastError()));
    if (m_activationPending)
        bringMainWindowForward();
    // Sent after the main window is shown; triggers run on a later pass of the event loop, after
    // the listeners of this signal.
    emit windowsCreated();
    if (!m_options.triggers.isEmpty())
        QTimer::singleShot(0, this, &StartUpSequence::runTriggers);
}

} // namespace tolvanik
