#pragma once

#include "app/MainMenus.h"

#include <QMainWindow>
#include <QSet>

#include <functional>

class QSplitter;
class QTabWidget;

namespace tolvanik {

class BrowserTab;
class DailyHistoryTab;
class IndexStrip;
class MainStatusBar;
class MonitoringCycle;
class StockSearchPanel;
class SharedDatasets;
class AboutBox;
class TradeDetailTab;
class AlertCommands;
class TrayIcon;
class WatchListCommands;
class WatchListGrid;
struct TickResult;

struct MainWindowOptions {
    QString captionSuffix; // " [演示]" on the simulated market
    QString quoteUrl; // empty: the configured quote service
    std::function<bool()> trayAvailable; // empty: ask the desktop
    int monitoringIntervalMs = 1500; // between the end of a tick and the next
    // Outside the trading sessions a tick once a minute ("休市" in the status bar); set for the
    // public quote service only, so the demo and test markets tick at any hour.
    bool followMarketHours = false;
};

// The watch list with live quotes, the index strip, the master-list panel on the left,
// the analysis tabs at the bottom, the menus, the tray and the monitoring timer.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int SC_MINIMIZE = 0xF020;
    static constexpr int SC_CLOSE = 0xF060;
    static const QString kBalloonText;

    MainWindow(SharedDatasets* data, MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The session's start: index streaks zeroed, browser tabs pointed at their pages, monitoring
    // on. Start-up calls it once the windows exist; a window made without it stays idle.
    void startUp();

    // "桌面监控" in the grid's, the tray's and the main menu: asks for the desktop monitor.
    void openDesktopMonitor();
    // Runs whenever the application is minimised, by the frame or any other path.
    void announceMinimized();

    // The frame's minimise and close; true when handled (every other command: false).
    bool handleSystemCommand(int command);
    void restoreFromTray();
    void exitApplication();
    // Start-up could not open the database: one box says why, monitoring stays off and the
    // status bar keeps saying so; starting monitoring shows the box again.
    void reportDatabaseNotOpen(const QString& message);

    // The master-list panel on the left: 151 pixels wide for searching, 145 for maintenance.
    void showSearchPanel() { showLeftPanel(151); }
    void showStockMaintenancePanel() { showLeftPanel(145); }
    void hideSearchPanel() { hideLeftPanel(); }
    void showBottomPanel() { setBottomPanelVisible(true); }
    void hideBottomPanel() { setBottomPanelVisible(false); }
    void toggleBottomPanel();
    // Re-read the watch list / the daily history with their current query.
    void reloadWatchList();
    void reloadDailyHistory();
    void showAboutBox();
    void showSupportContact();

    int leftPanelWidth() const;
    bool isBottomPanelVisible() const;
    int bottomPanelHeight() const;

    void setAboutBox(AboutBox* about) { m_about = about; }
    AboutBox* aboutBox();
    SharedDatasets* data() const { return m_data; }
    MonitoringCycle* monitoringCycle() const { return m_monitoringCycle; }
    TrayIcon* trayIcon() const { return m_tray; }
    const MainMenus& menus() const { return m_menus; }
    IndexStrip* indexStrip() const { return m_indexStrip; }
    WatchListGrid* watchListGrid() const { return m_watchList; }
    StockSearchPanel* searchPanel() const { return m_search; }
    MainStatusBar* statusBarPanels() const { return m_statusBar; }
    DailyHistoryTab* dailyHistoryTab() const { return m_dailyHistoryTab; }
    TradeDetailTab* tradeDetailTab() const { return m_tradeDetailTab; }
    // The hidden alert entries' commands: the alert management and the condition editor.
    AlertCommands* alertCommands() const { return m_alertCommands; }
    WatchListCommands* watchListCommands() const { return m_watchListCommands; }
    // The quote service this window asks.
    QString quoteUrl() const;

signals:
    // The window has been painted for the first time.
    void firstPainted();
    void desktopMonitorRequested();
    void minimized();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    QWidget* buildQuotePage();
    void connectMenus();
    void connectMonitoring();
    void showLeftPanel(int width);
    void hideLeftPanel();
    void setBottomPanelVisible(bool visible);
    void sendToTray(bool fromFrame);
    void onTickFinished(const TickResult& result);
    void onDatabaseError(const QString& message);
    // A re-read or a write behind a grid failed: one box per distinct error, not one per tick.
    void showErrorOnce(const QString& message);
    void startMonitoring();

    SharedDatasets* m_data;
    MainWindowOptions m_options;
    MainMenus m_menus;
    QTabWidget* m_mainTabs = nullptr;
    QTabWidget* m_quoteTabs = nullptr;
    QTabWidget* m_bottomTabs = nullptr;
    QSplitter* m_searchSplitter = nullptr;
    QSplitter* m_bottomSplitter = nullptr;
    StockSearchPanel* m_search = nullptr;
    IndexStrip* m_indexStrip = nullptr;
    WatchListGrid* m_watchList = nullptr;
    DailyHistoryTab* m_dailyHistoryTab = nullptr;
    TradeDetailTab* m_tradeDetailTab = nullptr;
    BrowserTab* m_newsBrowser = nullptr;
    BrowserTab* m_siteBrowser = nullptr;
    MainStatusBar* m_statusBar = nullptr;
    TrayIcon* m_tray = nullptr;
    MonitoringCycle* m_monitoringCycle = nullptr;
    AboutBox* m_about = nullptr;
    AlertCommands* m_alertCommands = nullptr;
    WatchListCommands* m_watchListCommands = nullptr;
    QString m_databaseNotOpen; // why start-up could not open the database
    QSet<QString> m_errorsOnScreen;
    int m_leftWidth = 151;
    int m_bottomHeight = 343;
    bool m_minimising = false;
    bool m_away = false; // in the tray or minimised, until restored
    bool m_painted = false;
};

} // namespace tolvanik
