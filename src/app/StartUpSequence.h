#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTemporaryDir;

namespace tolvanik {

namespace sim {
class SimulatedMarket;
}

class TData;
class TFFlash;
class TFabout;
class TFHind;
class TFhind2;
class TFmain;

struct StartOptions {
    bool demo = false; // the simulated market inside the process, with its own database
    QString databasePath; // empty: Data/Data.db beside the executable (Demo.db in the demo)
    QString screenshotsDir; // write the screenshots there and end
    bool measure = false; // report start-up time and memory after 100 ticks, then end
    bool freshDemoDatabase = false; // a new demo database in a temporary folder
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

    void begin();
    // Runs once; begin() calls it after the splash's first paint.
    void createWindows();

    TData* Data() const { return m_data.get(); }
    TFmain* Fmain() const { return m_main.get(); }
    TFhind2* Fhind2() const { return m_hind2.get(); }
    TFHind* FHind() const { return m_hind.get(); }
    TFabout* Fabout() const { return m_about; }
    sim::SimulatedMarket* market() const { return m_market.get(); }
    const QString& databasePath() const { return m_databasePath; }

signals:
    void windowsCreated();

private:
    void startDemoMarket();

    StartOptions m_options;
    QString m_databasePath;
    std::unique_ptr<sim::SimulatedMarket> m_market;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    std::unique_ptr<TData> m_data;
    std::unique_ptr<TFmain> m_main;
    // Top-level windows with no owner: they stay on the desktop while the main window hides.
    std::unique_ptr<TFhind2> m_hind2;
    std::unique_ptr<TFHind> m_hind;
    TFFlash* m_splash = nullptr;
    TFabout* m_about = nullptr;
    bool m_created = false;
};

} // namespace tolvanik
