#pragma once

#include "app/MainMenus.h"

#include <QMainWindow>

#include <functional>
#include <vector>

class QSplitter;
class QTabWidget;

namespace tolvanik {

class BrowserTab;
class IndexStrip;
class MainStatusBar;
class MonitoringCycle;
class StockSearchPanel;
class TData;
class TFabout;
class TrayIcon;
class WatchListGrid;
struct TickResult;

struct MainWindowOptions {
    QString captionSuffix; // " [演示]" on the simulated market
    QString quoteUrl; // empty: the configured quote service
    std::function<bool()> trayAvailable; // empty: ask the desktop
    int monitoringIntervalMs = 1500; // Timer1's interval
};

// Fmain: the watch list with live quotes, the index strip, the master-list panel on the left,
// the analysis tabs at the bottom, the menus, the tray and the monitoring timer.
class TFmain final : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int SC_MINIMIZE = 0xF020;
    static constexpr int SC_CLOSE = 0xF060;
    static const QString kBalloonText;

    TFmain(TData* data, MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~TFmain() override;

    // True until the desktop monitor is first opened or closed from its own menu; no shake
    // happens while it is true.
    bool DesktopMonitorUnused = true;

    // Start-up of the form: streaks zeroed, browser tabs pointed at their pages, monitoring on.
    void FormCreate();

    // Desktop-monitor command (N32, N33, N39): runs the hook the desktop windows install.
    void N32Click();
    void setDesktopMonitorHook(std::function<void()> hook) { m_desktopMonitorHook = std::move(hook); }
    // Runs whenever the application is minimised, by the frame or any other path.
    void ApplicationEvents1Minimize();
    void addMinimizeHook(std::function<void()> hook) { m_minimizeHooks.push_back(std::move(hook)); }

    // The frame's minimise and close; true when handled (every other command: false).
    bool WMsyscommand(int command);
    void N8Click(); // restore from the tray
    void N11Click(); // end the application

    // Left panel: 151 or 145 pixels wide, or 0 and hidden.
    void N3Click() { showLeftPanel(151); }
    void N29Click() { showLeftPanel(151); }
    void N31Click() { showLeftPanel(145); }
    void N2Click() { hideLeftPanel(); }
    void N41Click() { hideLeftPanel(); }
    // Bottom panel.
    void N4Click() { setBottomPanelVisible(true); }
    void N5Click() { setBottomPanelVisible(false); }
    void cxPageControl3DblClick();
    // Re-read the watch list / the daily history with their current SQL.
    void N1Click();
    void MenuItem1Click();
    void N20Click(); // about box
    void N19Click(); // support contact

    int leftPanelWidth() const;
    bool isBottomPanelVisible() const;
    int bottomPanelHeight() const;

    void setAboutBox(TFabout* about) { m_about = about; }
    TFabout* aboutBox();
    TData* data() const { return m_data; }
    MonitoringCycle* Timer1() const { return m_timer1; }
    TrayIcon* trayIcon() const { return m_tray; }
    const MainMenus& menus() const { return m_menus; }
    IndexStrip* indexStrip() const { return m_indexStrip; }
    WatchListGrid* watchListGrid() const { return m_watchList; }
    StockSearchPanel* searchPanel() const { return m_search; }
    MainStatusBar* statusBarPanels() const { return m_statusBar; }

signals:
    // The window has been painted for the first time.
    void firstPainted();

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

    TData* m_data;
    MainWindowOptions m_options;
    MainMenus m_menus;
    QTabWidget* m_pageControl1 = nullptr;
    QTabWidget* m_pageControl3 = nullptr;
    QTabWidget* m_pageControl2 = nullptr;
    QSplitter* m_splitter1 = nullptr;
    QSplitter* m_splitter2 = nullptr;
    StockSearchPanel* m_search = nullptr;
    IndexStrip* m_indexStrip = nullptr;
    WatchListGrid* m_watchList = nullptr;
    BrowserTab* m_webBrowser5 = nullptr;
    BrowserTab* m_webBrowser6 = nullptr;
    MainStatusBar* m_statusBar = nullptr;
    TrayIcon* m_tray = nullptr;
    MonitoringCycle* m_timer1 = nullptr;
    TFabout* m_about = nullptr;
    int m_leftWidth = 151;
    int m_bottomHeight = 343;
    bool m_minimising = false;
    bool m_away = false; // in the tray or minimised, until restored
    bool m_painted = false;
    std::function<void()> m_desktopMonitorHook;
    std::vector<std::function<void()>> m_minimizeHooks;
};

} // namespace tolvanik
