/*
 * Builds the main form and routes its commands. The constructor creates menus, tray, layout, menu
 * bindings, the monitoring cycle and the history wiring in that order, because each step uses
 * objects the earlier ones made. startUp points the browser tabs at their pages and starts
 * monitoring if the database opened. Each tick's result comes back through onTickFinished to the
 * index strip and status bar. Minimise and close both go to sendToTray, guarded by m_minimising
 * and m_away, and only exitApplication ends the program.
 */
#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/AlertCommands.h"
#include "app/Artwork.h"
#include "app/BrowserTab.h"
#include "app/ExternalLinks.h"
#include "app/HistoryTabsWiring.h"
#include "app/IndexStrip.h"
#include "app/MainStatusBar.h"
#include "app/MonitoringCycle.h"
#include "app/StockSearchPanel.h"
#include "app/TrayIcon.h"
#include "app/WatchListCommands.h"
#include "app/WatchListGrid.h"
#include "history/gui/DailyHistoryTab.h"
#include "history/gui/TradeDetailTab.h"
#include "quotes/Refresh.h"
#include "quotes/ServiceConfig.h"
#include "store/Database.h"
#include "store/gui/DatasetModel.h"
#include "store/gui/SharedDatasets.h"
#include "widgets/DataGrid.h"
#include "widgets/DatabaseMessages.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

namespace tolvanik {

// Shown in the tray balloon, or in the status bar when there is no tray.
const QString MainWindow::kBalloonText = QStringLiteral("Tolvanik正在运行中.....");

namespace {

// The window title is this caption followed by the options' captionSuffix.
const QString kCaption = QStringLiteral("TolvanikV1.0    白领 公务员 上班一族 桌面看盘 一键隐藏 价格预警 抖动提醒 "
                                        "绿色免安装    联系我们：support@example.com");

// An empty, named placeholder page with no parent; the tab widget or layout it is added to takes
// ownership.
QWidget* page(const QString& name)
{
    auto* w = new QWidget;
    w->setObjectName(name);
    return w;
}

} // namespace

MainWindow::MainWindow(SharedDatasets* data, MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent)
    , m_data(data)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("Fmain"));
    setWindowTitle(kCaption + m_options.captionSuffix);
    setWindowIcon(ApplicationIcon());
    QFont f = font();
    // The fallback families let Chinese text find a font when the first family is missing.
    f.setFamilies(
        { QStringLiteral("MS Sans Serif"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Sans Serif") });
    f.setPixelSize(13);
    setFont(f);
    move(152, 19);
    resize(1051, 692);

    // Menus come first, because the tray, the grids in the layout and connectMenus all take menus
    // or actions built here.
    m_menus = MainMenus::build(this);
    m_tray = new TrayIcon(m_menus.trayMenu, m_options.trayAvailable, this);
    buildLayout();
    connectMenus();
    connectMonitoring();
    // Must follow connectMonitoring and buildLayout, since the history wiring listens to the
    // cycle's ticks and writes to the status bar.
    ConnectHistoryTabs(*this);
    m_alertCommands = new AlertCommands(*this);
    m_watchListCommands = new WatchListCommands(*this, quoteUrl());
}

MainWindow::~MainWindow() = default;

void MainWindow::buildLayout()
{
    m_mainTabs = new QTabWidget(this);
    m_mainTabs->setObjectName(QStringLiteral("cxPageControl1"));

    auto* realTime = page(QStringLiteral("cxTabSheet1"));
    m_searchSplitter = new QSplitter(Qt::Horizontal, realTime);
    m_searchSplitter->setObjectName(QStringLiteral("Splitter1"));
    m_searchSplitter->setChildrenCollapsible(true);
    m_search = new StockSearchPanel(m_data->masterList(), m_menus.masterListMenu, m_searchSplitter);
    auto* panel2 = new QWidget(m_searchSplitter);
    panel2->setObjectName(QStringLiteral("Panel2"));
    m_searchSplitter->addWidget(m_search);
    m_searchSplitter->addWidget(panel2);
    // Only the right side grows when the window is resized. The left search panel starts hidden
    // below.
    m_searchSplitter->setStretchFactor(1, 1);
    m_search->hide();
    auto* realTimeLayout = new QVBoxLayout(realTime);
    realTimeLayout->setContentsMargins(0, 0, 0, 0);
    realTimeLayout->addWidget(m_searchSplitter);

    m_indexStrip = new IndexStrip(panel2);
    m_bottomSplitter = new QSplitter(Qt::Vertical, panel2);
    m_bottomSplitter->setObjectName(QStringLiteral("Splitter2"));
    m_bottomSplitter->setHandleWidth(3);
    m_bottomSplitter->addWidget(buildQuotePage());

    m_bottomTabs = new QTabWidget(m_bottomSplitter);
    m_bottomTabs->setObjectName(QStringLiteral("cxPageControl2"));
    m_dailyHistoryTab
        = new DailyHistoryTab(m_data->dailyHistory(), m_data->database(), m_data->databasePath(), m_menus.historyMenu);
    m_tradeDetailTab = new TradeDetailTab(m_data->tradeDetails(), m_data->databasePath(), m_menus.historyMenu);
    m_bottomTabs->addTab(page(QStringLiteral("cxTabSheetSupport")), QStringLiteral("支撑点、反弹力"));
    m_bottomTabs->addTab(m_dailyHistoryTab, QStringLiteral("K线"));
    m_bottomTabs->addTab(m_tradeDetailTab, QStringLiteral("成交明细"));
    const char* bottomTabs[][2] = {
        { "cxTabSheetMoneyFlow", "实时资金流向" },
        { "cxTabSheetSell", "卖出建议" },
        { "cxTabSheetOrderBook", "盘口" },
        { "cxTabSheetBuy", "买入建议" },
    };
    for (const auto& t : bottomTabs)
        m_bottomTabs->addTab(page(QString::fromUtf8(t[0])), QString::fromUtf8(t[1]));
    auto* news = new QTabWidget;
    news->setObjectName(QStringLiteral("cxPageControl4"));
    for (int i = 24; i <= 28; ++i) {
        const QString name = QStringLiteral("cxTabSheet%1").arg(i);
        news->addTab(page(name), name);
    }
    auto* newsPage = page(QStringLiteral("cxTabSheetNews"));
    auto* newsLayout = new QVBoxLayout(newsPage);
    newsLayout->setContentsMargins(0, 0, 0, 0);
    newsLayout->addWidget(news);
    m_bottomTabs->addTab(newsPage, QStringLiteral("资讯"));
    // Opens on index 1, the daily-history tab, and the bottom panel itself starts hidden.
    m_bottomTabs->setCurrentIndex(1);
    m_bottomSplitter->addWidget(m_bottomTabs);
    m_bottomSplitter->setStretchFactor(0, 1);
    m_bottomTabs->hide();

    auto* panel2Layout = new QVBoxLayout(panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->setSpacing(0);
    panel2Layout->addWidget(m_indexStrip);
    panel2Layout->addWidget(m_bottomSplitter, 1);

    m_mainTabs->addTab(realTime, QStringLiteral("实时行情"));
    m_newsBrowser = new BrowserTab(QStringLiteral("WebBrowser5"), QStringLiteral("财经资讯"));
    auto* newsTab = page(QStringLiteral("cxTabSheet2"));
    (new QVBoxLayout(newsTab))->addWidget(m_newsBrowser);
    m_mainTabs->addTab(newsTab, QStringLiteral("资讯"));
    m_mainTabs->addTab(page(QStringLiteral("cxTabSheet3")), QStringLiteral("成本计算"));
    // Tab 2, the cost-calculation page, exists but stays hidden.
    m_mainTabs->setTabVisible(2, false);
    m_siteBrowser = new BrowserTab(QStringLiteral("WebBrowser6"), QStringLiteral("Tolvanik 官方网站"));
    auto* siteTab = page(QStringLiteral("cxTabSheet10"));
    (new QVBoxLayout(siteTab))->addWidget(m_siteBrowser);
    m_mainTabs->addTab(siteTab, QStringLiteral("官方网站"));
    setCentralWidget(m_mainTabs);

    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);
}

QWidget* MainWindow::buildQuotePage()
{
    m_quoteTabs = new QTabWidget;
    m_quoteTabs->setObjectName(QStringLiteral("cxPageControl3"));
    m_watchList = new WatchListGrid(m_data->watchList(), m_menus.watchListMenu);
    auto* quotes = page(QStringLiteral("cxTabSheet4"));
    auto* layout = new QVBoxLayout(quotes);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_watchList);
    m_quoteTabs->addTab(quotes, QStringLiteral("实时行情"));
    const char* hidden[][2]
        = { { "cxTabSheet5", "黄金分割" }, { "cxTabSheet6", "大盘行情" }, { "cxTabSheet7", "板块行情" } };
    for (const auto& t : hidden) {
        const int i = m_quoteTabs->addTab(page(QString::fromUtf8(t[0])), QString::fromUtf8(t[1]));
        m_quoteTabs->setTabVisible(i, false);
    }
    // Double-clicks reach toggleBottomPanel by two routes: the event filter for the tab widget
    // itself and tabBarDoubleClicked for its tab bar.
    m_quoteTabs->installEventFilter(this);
    connect(m_quoteTabs, &QTabWidget::tabBarDoubleClicked, this, [this](int) { toggleBottomPanel(); });
    return m_quoteTabs;
}

void MainWindow::connectMenus()
{
    // Maps each designer name to a slot, with several names sharing one slot where a command
    // appears in several menus. A name item() cannot find gives a null sender, and connect then
    // makes no connection.
    const std::pair<const char*, void (MainWindow::*)()> bindings[] = {
        { "N29", &MainWindow::showSearchPanel },
        { "N31", &MainWindow::showStockMaintenancePanel },
        { "N3", &MainWindow::showSearchPanel },
        { "N2", &MainWindow::hideSearchPanel },
        { "N41", &MainWindow::hideSearchPanel },
        { "N4", &MainWindow::showBottomPanel },
        { "N5", &MainWindow::hideBottomPanel },
        { "MenuItem4", &MainWindow::showBottomPanel },
        { "MenuItem5", &MainWindow::hideBottomPanel },
        { "N1", &MainWindow::reloadWatchList },
        { "MenuItem1", &MainWindow::reloadDailyHistory },
        { "N32", &MainWindow::openDesktopMonitor },
        { "N33", &MainWindow::openDesktopMonitor },
        { "N39", &MainWindow::openDesktopMonitor },
        { "N8", &MainWindow::restoreFromTray },
        { "N9", &MainWindow::showAboutBox },
        { "N20", &MainWindow::showAboutBox },
        { "N17", &MainWindow::showSupportContact },
        { "N19", &MainWindow::showSupportContact },
        { "N11", &MainWindow::exitApplication },
        { "N23", &MainWindow::exitApplication },
    };
    for (const auto& [name, slot] : bindings)
        connect(m_menus.item(QString::fromUtf8(name)), &QAction::triggered, this, slot);
    // Starting goes through startMonitoring's database check, while stopping switches the cycle
    // off directly.
    for (const char* name : { "N35", "N36" })
        connect(m_menus.item(QString::fromUtf8(name)), &QAction::triggered, this, [this] { startMonitoring(); });
    for (const char* name : { "N34", "N37" })
        connect(m_menus.item(QString::fromUtf8(name)), &QAction::triggered, this,
            [this] { m_monitoringCycle->setEnabled(false); });
    connect(m_tray, &TrayIcon::restoreRequested, this, &MainWindow::restoreFromTray);
    connect(
        m_search, &StockSearchPanel::searchFailed, this, [this](const QString& m) { MessageBox::critical(this, m); });
}

QString MainWindow::quoteUrl() const
{
    // An empty quoteUrl option falls back to the configured service address.
    return m_options.quoteUrl.isEmpty() ? QString::fromStdString(QuoteServiceUrl()) : m_options.quoteUrl;
}

void MainWindow::connectMonitoring()
{
    m_monitoringCycle = new MonitoringCycle(m_data->databasePath(), quoteUrl(), this);
    m_monitoringCycle->setObjectName(QStringLiteral("Timer1"));
    m_monitoringCycle->setInterval(m_options.monitoringIntervalMs);
    // The market-hours check reads the wall clock through the function passed here.
    if (m_options.followMarketHours)
        m_monitoringCycle->followMarketHours([] { return std::chrono::system_clock::now(); });
    // These use default connections, so a signal emitted on the tick's own thread arrives queued
    // on the GUI thread.
    connect(m_monitoringCycle, &MonitoringCycle::watchListBatchDone, m_data, &SharedDatasets::applyWatchListBatch);
    connect(m_monitoringCycle, &MonitoringCycle::indexBatchDone, m_data, &SharedDatasets::requestIndexRefresh);
    connect(m_monitoringCycle, &MonitoringCycle::tickFinished, this, &MainWindow::onTickFinished);
    connect(m_monitoringCycle, &MonitoringCycle::databaseError, this, &MainWindow::onDatabaseError);
    // Data set errors go through showErrorOnce, so the same message does not stack up dialogs.
    connect(m_data, &SharedDatasets::errorOccurred, this, &MainWindow::showErrorOnce);
}

void MainWindow::startUp()
{
    // The browser tabs get their addresses even when the database is missing.
    m_newsBrowser->navigate(QUrl(QString::fromStdString(NewsPageUrl())));
    m_siteBrowser->navigate(QUrl(QString::fromStdString(ProductPageUrl())));
    // A database that could not be opened has already been reported; monitoring stays off.
    Database* db = m_data->database();
    if (!db)
        return;
    try {
        // Streaks are reset in the database before the index data set is reloaded, so the strip
        // starts from the reset values. A database error ends start-up with monitoring still off.
        ResetIndexStreaks(*db);
    } catch (const DatabaseError& e) {
        MessageBox::critical(this, DatabaseErrorText(QString::fromUtf8(e.what())));
        return;
    }
    m_data->indices()->reload();
    m_monitoringCycle->setEnabled(true);
}

void MainWindow::onTickFinished(const TickResult& result)
{
    // Each entry goes to the block chosen by its position.
    for (const IndexStripEntry& entry : result.indices.strip)
        m_indexStrip->showEntry(entry);
    // With no stock monitored no batch ran, yet the monitored rows must still empty out.
    if (result.watchList.requests == 0)
        m_data->requestWatchListRefresh();
    // A failed tick leaves the previous note in place.
    if (!result.ok())
        return;
    const std::string note = result.note();
    // Example: with the market closed and an empty note, the panel reads "休市  最后刷新 14:05:09",
    // using the current time.
    const QString closed = m_monitoringCycle->isMarketClosed() ? QStringLiteral("休市  ") : QString();
    m_statusBar->setNote(closed
        + (note.empty() ? QStringLiteral("最后刷新 ") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))
                        : QString::fromStdString(note)));
}

void MainWindow::onDatabaseError(const QString& message)
{
    m_statusBar->setNote(QStringLiteral("监控已停止"));
    MessageBox::critical(this, DatabaseErrorText(message));
}

void MainWindow::showErrorOnce(const QString& message)
{
    // Keyed on the exact text: while a box for a message is open, the same message is not shown
    // again. The close callback removes the text, so a later repeat shows once more.
    if (m_errorsOnScreen.contains(message))
        return;
    m_errorsOnScreen.insert(message);
    MessageBox::critical(this, DatabaseErrorText(message), [this, message] { m_errorsOnScreen.remove(message); });
}

void MainWindow::startMonitoring()
{
    if (!m_data->database()) {
        // Prefers the message stored by reportDatabaseNotOpen and otherwise uses the generic note.
        MessageBox::critical(this, m_databaseNotOpen.isEmpty() ? DatabaseNotOpenNote() : m_databaseNotOpen);
        return;
    }
    m_monitoringCycle->setEnabled(true);
}

void MainWindow::reportDatabaseNotOpen(const QString& message)
{
    m_databaseNotOpen = message;
    m_monitoringCycle->setEnabled(false);
    m_statusBar->setNote(DatabaseNotOpenNote());
    MessageBox::critical(this, message);
}

void MainWindow::openDesktopMonitor() { emit desktopMonitorRequested(); }

void MainWindow::announceMinimized() { emit minimized(); }

// Only minimise and close are taken over. Any other command returns false so the caller handles
// it.
bool MainWindow::handleSystemCommand(int command)
{
    if (command != SC_MINIMIZE && command != SC_CLOSE)
        return false;
    sendToTray(true);
    return true;
}

// fromFrame is true when the user acted on the window frame, and only then is the balloon or
// status note shown.
void MainWindow::sendToTray(bool fromFrame)
{
    // Once away, late echoes of the same minimise from the window system change nothing.
    if (m_minimising || m_away)
        return;
    // hide() and showMinimized() below raise window-state events that come back through
    // changeEvent; m_minimising makes those echoes return early.
    m_minimising = true;
    m_away = true;
    // Announced before hiding, so the desktop windows can show themselves.
    announceMinimized();
    if (m_tray->isAvailable()) {
        m_tray->showIcon();
        // When the window is already minimised, hiding is queued until the minimise finishes. If
        // the window is restored in between, the queued check finds it no longer minimised and
        // leaves it visible.
        if (isMinimized()) {
            // Hidden once the minimise has run its course (showMinimized() shows the window last);
            // a restore in between wins.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (isMinimized())
                        hide();
                },
                Qt::QueuedConnection);
        } else {
            hide();
        }
        // The balloon stays up for 10000 ms.
        if (fromFrame)
            m_tray->showBalloon(QStringLiteral("温馨提示:"), kBalloonText, 10000);
    } else {
        // Without a tray a hidden window could not be reached again: it stays on the taskbar.
        if (!isMinimized())
            showMinimized();
        if (fromFrame)
            m_statusBar->setNote(kBalloonText);
    }
    // Cleared before returning, while m_away stays set until restoreFromTray or a restore by the
    // window system.
    m_minimising = false;
}

void MainWindow::restoreFromTray()
{
    // Clearing m_away lets the next minimise send the window away again.
    m_away = false;
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::exitApplication()
{
    m_monitoringCycle->setEnabled(false);
    m_tray->hideIcon();
    // quit() would first ask every window to close, and the main window refuses: exit() ends the
    // event loop (nested ones too) whatever the windows say.
    QCoreApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The main form never closes; the frame's close button sends it to the tray.
    event->ignore();
    // A close from code is simply ignored. Only a close started by the window system goes to the
    // tray.
    if (event->spontaneous())
        handleSystemCommand(SC_CLOSE);
}

void MainWindow::changeEvent(QEvent* event)
{
    // The base class handles the event first; only window-state changes matter here.
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (!isMinimized()) {
        // Restored by the window system (the taskbar, without a tray).
        if (event->spontaneous() && isVisible())
            m_away = false;
        return;
    }
    // Minimised states caused by sendToTray itself are skipped.
    if (m_minimising)
        return;
    // The window system reports the frame's minimise; a minimise from code takes another path.
    if (event->spontaneous())
        handleSystemCommand(SC_MINIMIZE);
    else
        sendToTray(false);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // firstPainted is emitted once, on the first paint only.
    if (!m_painted) {
        m_painted = true;
        emit firstPainted();
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_quoteTabs && event->type() == QEvent::MouseButtonDblClick)
        toggleBottomPanel();
    // The filter never consumes the event, so the tab widget still gets its double-click.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showLeftPanel(int width)
{
    m_leftWidth = width;
    m_search->show();
    // Example: a splitter 800 wide, a width of 200 and a handle of 5 give sizes {200, 595}. Before
    // layout the splitter may be narrower than width, in which case total becomes width + 1.
    const int total = std::max(m_searchSplitter->width(), width + 1);
    m_searchSplitter->setSizes({ width, total - width - m_searchSplitter->handleWidth() });
}

void MainWindow::hideLeftPanel()
{
    m_leftWidth = 0;
    // Collapses the left side to zero and gives the splitter's whole width to the right.
    m_searchSplitter->setSizes({ 0, m_searchSplitter->width() });
    m_search->hide();
}

// Reports 0 while the panel is hidden, not the remembered m_leftWidth.
int MainWindow::leftPanelWidth() const { return m_search->isVisible() ? m_search->width() : 0; }

void MainWindow::setBottomPanelVisible(bool visible)
{
    // Nothing happens when the panel is already in the requested state, so a second hide cannot
    // overwrite the saved height.
    if (visible == m_bottomTabs->isVisible())
        return;
    if (!visible) {
        // The height is remembered so the next show restores the same split.
        m_bottomHeight = m_bottomTabs->height();
        m_bottomTabs->hide();
        return;
    }
    m_bottomTabs->show();
    const int total = std::max(m_bottomSplitter->height(), m_bottomHeight + 1);
    // Example: a splitter 600 high, a saved height of 200 and a handle of 3 give sizes {397, 200}.
    m_bottomSplitter->setSizes({ total - m_bottomHeight - m_bottomSplitter->handleWidth(), m_bottomHeight });
}

bool MainWindow::isBottomPanelVisible() const { return m_bottomTabs->isVisible(); }

int MainWindow::bottomPanelHeight() const { return m_bottomTabs->isVisible() ? m_bottomTabs->height() : 0; }

void MainWindow::toggleBottomPanel() { setBottomPanelVisible(!m_bottomTabs->isVisible()); }

void MainWindow::reloadWatchList()
{
    // A failed reload shows the data set's last error text.
    if (!m_data->watchList()->reload())
        MessageBox::critical(this, DatabaseErrorText(m_data->watchList()->lastError()));
}

void MainWindow::reloadDailyHistory()
{
    if (!m_data->dailyHistory()->reload())
        MessageBox::critical(this, DatabaseErrorText(m_data->dailyHistory()->lastError()));
}

AboutBox* MainWindow::aboutBox()
{
    // Created on first use and reused afterwards, parented to the window.
    if (!m_about)
        m_about = new AboutBox(this);
    return m_about;
}

void MainWindow::showAboutBox() { aboutBox()->showModal(); }

void MainWindow::showSupportContact()
{
    MessageBox::information(this, QStringLiteral("技术支持：请发邮件到 support@example.com，我们会尽快答复。"));
    // Opened through ExternalLinks, so a hook installed in tests receives it instead of the mail
    // program.
    ExternalLinks::open(QUrl(QStringLiteral("mailto:support@example.com")));
}

} // namespace tolvanik
