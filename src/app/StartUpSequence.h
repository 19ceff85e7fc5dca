#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTemporaryDir;

namespace tolvanik {

namespace sim {
class SimulatedMarket;
}

class SharedDatasets;
class SplashScreen;
class AboutBox;
class FloatingQuoteGrid;
class DesktopMonitor;
class MainWindow;
class InstanceGuard;

struct StartOptions {
    bool demo = false; // the simulated market inside the process, with its own database
    QString databasePath; // empty: Data/Data.db beside the executable (Demo.db in the demo)
    QString screenshotsDir; // write the screenshots there and end
    bool measure = false; // report start-up time and memory after 100 ticks, then end
    bool freshDemoDatabase = false; // a new demo database in a temporary folder
    // Menu items, as "Form.Item" (for example "Fmain.N23"), chosen in order once the windows are
    // up: lets a script drive the real program.
    QStringList triggers;
};

// Reads the program's own options; options of Qt's (one dash) are left to Qt. Sets error and
// returns nothing for an unknown option or a missing value.
std::optional<StartOptions> ParseStartOptions(const std::vector<std::string>& args, std::string& error);
const char* StartOptionsUsage();

// The start-up order: application title, the simulated market when asked for, the splash, then
// once the splash is on screen the data module, the main form and the other windows; then the
// splash goes.
class StartUpSequence final : public QObject {
    Q_OBJECT

public:
    explicit StartUpSequence(StartOptions options, QObject* parent = nullptr);
    ~StartUpSequence() override;

    // False when another running program holds the database: it has been asked to come to the
    // front and this one must end.
    bool begin();
    // Runs once; begin() calls it after the splash's first paint.
    void createWindows();

    SharedDatasets* datasets() const { return m_data.get(); }
    MainWindow* mainWindow() const { return m_mainWindow.get(); }
    DesktopMonitor* desktopMonitor() const { return m_desktopMonitor.get(); }
    FloatingQuoteGrid* floatingQuoteGrid() const { return m_floatingGrid.get(); }
    AboutBox* aboutBox() const { return m_about; }
    sim::SimulatedMarket* market() const { return m_market.get(); }
    const QString& databasePath() const { return m_databasePath; }

signals:
    void windowsCreated();

private:
    void startDemoMarket();
    void resolveDatabasePath();
    void bringMainWindowForward();
    void runTriggers();

    StartOptions m_options;
    QString m_databasePath;
    std::unique_ptr<sim::SimulatedMarket> m_market;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    std::unique_ptr<SharedDatasets> m_data;
    std::unique_ptr<MainWindow> m_mainWindow;
    // Top-level windows with no owner: they stay on the desktop while the main window hides.
    std::unique_ptr<DesktopMonitor> m_desktopMonitor;
    std::unique_ptr<FloatingQuoteGrid> m_floatingGrid;
    SplashScreen* m_splash = nullptr;
    AboutBox* m_about = nullptr;
    InstanceGuard* m_instance = nullptr;
    bool m_created = false;
    bool m_activationPending = false;
};

} // namespace tolvanik
