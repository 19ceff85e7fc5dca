#include "app/StartUpSequence.h"

#include "app/AboutBox.h"
#include "app/DesktopWiring.h"
#include "app/MainWindow.h"
#include "app/SplashScreen.h"
#include "desktop/gui/DesktopMonitor.h"
#include "desktop/gui/FloatingQuoteGrid.h"
#include "quotes/ServiceConfig.h"
#include "store/Database.h"
#include "store/gui/SharedDatasets.h"
#include "widgets/MessageBox.h"

#include "DemoDatabase.h"
#include "SimulatedMarket.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

namespace tolvanik {

const char* StartOptionsUsage()
{
    return "usage: tolvanik [--demo] [--db PATH] [--screenshots DIR] [--measure]\n"
           "  --demo             run on the simulated market with its own database (Data/Demo.db)\n"
           "  --db PATH          open this database instead of Data/Data.db\n"
           "  --screenshots DIR  write a picture of every window into DIR and end\n"
           "  --measure          report start-up time and memory after 100 ticks with 100 stocks\n";
}

std::optional<StartOptions> ParseStartOptions(const std::vector<std::string>& args, std::string& error)
{
    StartOptions o;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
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

void StartUpSequence::begin()
{
    QApplication::setApplicationName(QStringLiteral("Tolvanik"));
    // Closing the last visible dialog while the main window sits in the tray must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    if (m_options.demo)
        startDemoMarket();

    m_splash = new SplashScreen;
    connect(m_splash, &SplashScreen::painted, this,
        [this] { QTimer::singleShot(0, this, &StartUpSequence::createWindows); });
    // A desktop that never paints the splash must not hold the program back.
    QTimer::singleShot(500, this, &StartUpSequence::createWindows);
    m_splash->showCentred();
}

void StartUpSequence::createWindows()
{
    if (m_created)
        return;
    m_created = true;

    m_databasePath = m_options.databasePath;
    if (m_options.demo && m_databasePath.isEmpty()) {
        std::string path = sim::DefaultDemoDatabasePath();
        if (m_options.freshDemoDatabase) {
            m_tempDir = std::make_unique<QTemporaryDir>();
            path = m_tempDir->filePath(QStringLiteral("Demo.db")).toStdString();
        }
        try {
            sim::EnsureDemoDatabase(path, *m_market);
        } catch (const DatabaseError&) {
            // Reported below, when the data module fails to open it.
        }
        m_databasePath = QString::fromStdString(path);
    } else if (m_databasePath.isEmpty()) {
        m_databasePath = QString::fromStdString(DefaultDatabasePath());
    }

    m_data = std::make_unique<SharedDatasets>();
    if (!m_data->open(m_databasePath))
        MessageBox::critical(nullptr, m_data->lastError());

    MainWindowOptions windowOptions;
    if (m_options.demo)
        windowOptions.captionSuffix = QStringLiteral(" [演示]");
    m_mainWindow = std::make_unique<MainWindow>(m_data.get(), windowOptions);
    // The secondary windows follow, all hidden; dialogs are made when first opened.
    m_desktopMonitor = std::make_unique<DesktopMonitor>(*m_data);
    m_floatingGrid = std::make_unique<FloatingQuoteGrid>(*m_data);
    ConnectDesktopWindows(*m_mainWindow, *m_desktopMonitor, *m_floatingGrid);
    m_about = new AboutBox(m_mainWindow.get());
    m_mainWindow->setAboutBox(m_about);
    m_mainWindow->startUp();

    m_splash->hide();
    m_splash->deleteLater();
    m_splash = nullptr;
    m_mainWindow->show();
    emit windowsCreated();
}

} // namespace tolvanik
