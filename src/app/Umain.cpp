/*
 * Builds the main window. Its first tab splits a hideable master-list search panel from the index
 * strip, the watch-list tabs and a hideable bottom tab set, and two browser tabs and a status bar
 * complete it. The constructor runs in a fixed order: menus, tray, layout, menu wiring, the
 * monitoring cycle, then FormCreate, which starts the cycle only if the database opened. Each
 * monitoring tick updates the index strip and the status note. The frame's minimise and close go
 * through WMsyscommand and sendToTray, guarded by m_minimising and m_away, and N8Click brings the
 * window back.
 */
#include "app/Umain.h"

#include "app/Artwork.h"
#include "app/BrowserTab.h"
#include "app/DataGrid.h"
#include "app/ExternalLinks.h"
#include "app/IndexStrip.h"
#include "app/MainStatusBar.h"
#include "app/MessageBox.h"
#include "app/MonitoringCycle.h"
#include "app/StockSearchPanel.h"
#include "app/TrayIcon.h"
#include "app/Uabout.h"
#include "app/WatchListGrid.h"
#include "quotes/Refresh.h"
#include "quotes/ServiceConfig.h"
#include "store/Database.h"
#include "store/DatasetModel.h"
#include "store/Udata.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

namespace tolvanik {

const QString TFmain::kBalloonText = QStringLiteral("Tolvanik正在运行中.....");

namespace {

const QString kCaption = QStringLiteral("TolvanikV1.0    白领 公务员 上班一族 桌面看盘 一键隐藏 价格预警 抖动提醒 "
                                        "绿色免安装    联系我们：support@example.com");

// Creates an unparented page with the given object name; adding it to a tab widget or a layout
// gives it a parent.
QWidget* page(const QString& name)
{
    auto* w = new QWidget;
    w->setObjectName(name);
    return w;
}

} // namespace

TFmain::TFmain(TData* data, MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent)
    , m_data(data)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("Fmain"));
    setWindowTitle(kCaption + m_options.captionSuffix);
    setWindowIcon(ApplicationIcon());
    QFont f = font();
    f.setFamilies(
        { QStringLiteral("MS Sans Serif"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Sans Serif") });
    f.setPixelSize(13);
    setFont(f);
    move(152, 19);
    resize(1051, 692);

    // Built first because the tray, the search panel and the watch list take their popup menus
    // from it, and connectMenus looks its items up by name.
    m_menus = MainMenus::build(this);
    // PopupMenu3 becomes the tray's context menu, and an empty trayAvailable lets the tray ask the
    // desktop.
    m_tray = new TrayIcon(m_menus.PopupMenu3, m_options.trayAvailable, this);
    buildLayout();
    connectMenus();
    connectMonitoring();
    FormCreate();
}

TFmain::~TFmain() = default;

void TFmain::buildLayout()
{
    m_pageControl1 = new QTabWidget(this);
    m_pageControl1->setObjectName(QStringLiteral("cxPageControl1"));

    auto* realTime = page(QStringLiteral("cxTabSheet1"));
    m_splitter1 = new QSplitter(Qt::Horizontal, realTime);
    m_splitter1->setObjectName(QStringLiteral("Splitter1"));
    m_splitter1->setChildrenCollapsible(true);
    // The search panel works over the master-list dataset, with PopupMenu4 as its context menu.
    m_search = new StockSearchPanel(m_data->t_gp(), m_menus.PopupMenu4, m_splitter1);
    auto* panel2 = new QWidget(m_splitter1);
    panel2->setObjectName(QStringLiteral("Panel2"));
    m_splitter1->addWidget(m_search);
    m_splitter1->addWidget(panel2);
    // Only Panel2 grows when the splitter is resized, so the left panel keeps its width.
    m_splitter1->setStretchFactor(1, 1);
    // Hidden at start; the N3, N29 and N31 commands show it and N2 and N41 hide it.
    m_search->hide();
    auto* realTimeLayout = new QVBoxLayout(realTime);
    realTimeLayout->setContentsMargins(0, 0, 0, 0);
    realTimeLayout->addWidget(m_splitter1);

    m_indexStrip = new IndexStrip(panel2);
    m_splitter2 = new QSplitter(Qt::Vertical, panel2);
    m_splitter2->setObjectName(QStringLiteral("Splitter2"));
    m_splitter2->setHandleWidth(3);
    // The quote page is pane 0 of the vertical splitter, and the bottom tabs are added as pane 1.
    m_splitter2->addWidget(buildQuotePage());

    m_pageControl2 = new QTabWidget(m_splitter2);
    m_pageControl2->setObjectName(QStringLiteral("cxPageControl2"));
    // Each row holds an object name and a caption, and the row order fixes the tab indices used
    // below: 1 is cxTabSheetDailyHistory and 2 is cxTabSheetTrades.
    const char* bottomTabs[][2] = {
        { "cxTabSheetSupport", "支撑点、反弹力" },
        { "cxTabSheetDailyHistory", "K线" },
        { "cxTabSheetTrades", "成交明细" },
        { "cxTabSheetMoneyFlow", "实时资金流向" },
        { "cxTabSheetSell", "卖出建议" },
        { "cxTabSheetOrderBook", "盘口" },
        { "cxTabSheetBuy", "买入建议" },
    };
    for (const auto& t : bottomTabs) {
        QWidget* p = page(QString::fromUtf8(t[0]));
        m_pageControl2->addTab(p, QString::fromUtf8(t[1]));
    }
    // On the daily-history and trades tabs, a right click opens PopupMenu2 at the click point
    // mapped to screen coordinates.
    for (int i : { 1, 2 }) {
        QWidget* p = m_pageControl2->widget(i);
        p->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(p, &QWidget::customContextMenuRequested, this,
            [this, p](const QPoint& at) { m_menus.PopupMenu2->popup(p->mapToGlobal(at)); });
    }
    auto* news = new QTabWidget;
    news->setObjectName(QStringLiteral("cxPageControl4"));
    // Five news sub-tabs, cxTabSheet24 to cxTabSheet28, each captioned with its own object name.
    for (int i = 24; i <= 28; ++i) {
        const QString name = QStringLiteral("cxTabSheet%1").arg(i);
        news->addTab(page(name), name);
    }
    auto* newsPage = page(QStringLiteral("cxTabSheetNews"));
    auto* newsLayout = new QVBoxLayout(newsPage);
    newsLayout->setContentsMargins(0, 0, 0, 0);
    newsLayout->addWidget(news);
    m_pageControl2->addTab(newsPage, QStringLiteral("资讯"));
    // The daily-history tab is current when the bottom panel is first shown.
    m_pageControl2->setCurrentIndex(1);
    m_splitter2->addWidget(m_pageControl2);
    // Only the quote page takes spare height, so the bottom panel keeps the height that setSizes
    // gives it.
    m_splitter2->setStretchFactor(0, 1);
    // Hidden at start; N4, N5 and a double-click on the quote tabs switch it.
    m_pageControl2->hide();

    auto* panel2Layout = new QVBoxLayout(panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->setSpacing(0);
    panel2Layout->addWidget(m_indexStrip);
    // Stretch 1 gives all spare height to the splitter, and the index strip keeps its own height.
    panel2Layout->addWidget(m_splitter2, 1);

    m_pageControl1->addTab(realTime, QStringLiteral("实时行情"));
    m_webBrowser5 = new BrowserTab(QStringLiteral("WebBrowser5"), QStringLiteral("财经资讯"));
    auto* newsTab = page(QStringLiteral("cxTabSheet2"));
    (new QVBoxLayout(newsTab))->addWidget(m_webBrowser5);
    m_pageControl1->addTab(newsTab, QStringLiteral("资讯"));
    m_pageControl1->addTab(page(QStringLiteral("cxTabSheet3")), QStringLiteral("成本计算"));
    // The cost-calculation tab just added at index 2 stays in the control but is not shown.
    m_pageControl1->setTabVisible(2, false);
    m_webBrowser6 = new BrowserTab(QStringLiteral("WebBrowser6"), QStringLiteral("Tolvanik 官方网站"));
    auto* siteTab = page(QStringLiteral("cxTabSheet10"));
    (new QVBoxLayout(siteTab))->addWidget(m_webBrowser6);
    m_pageControl1->addTab(siteTab, QStringLiteral("官方网站"));
    setCentralWidget(m_pageControl1);

    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);
}

QWidget* TFmain::buildQuotePage()
{
    m_pageControl3 = new QTabWidget;
    m_pageControl3->setObjectName(QStringLiteral("cxPageControl3"));
    // The watch list is shown over the t_ss dataset, with PopupMenu1 as its context menu.
    m_watchList = new WatchListGrid(m_data->t_ss(), m_menus.PopupMenu1);
    auto* quotes = page(QStringLiteral("cxTabSheet4"));
    auto* layout = new QVBoxLayout(quotes);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_watchList);
    m_pageControl3->addTab(quotes, QStringLiteral("实时行情"));
    const char* hidden[][2]
        = { { "cxTabSheet5", "黄金分割" }, { "cxTabSheet6", "大盘行情" }, { "cxTabSheet7", "板块行情" } };
    for (const auto& t : hidden) {
        const int i = m_pageControl3->addTab(page(QString::fromUtf8(t[0])), QString::fromUtf8(t[1]));
        // The three analysis tabs exist under their names but stay hidden, so only the quote tab
        // is visible.
        m_pageControl3->setTabVisible(i, false);
    }
    // Both paths call cxPageControl3DblClick. The filter sees double-clicks delivered to the tab
    // widget itself, and the signal reports double-clicks on its tab bar.
    m_pageControl3->installEventFilter(this);
    connect(m_pageControl3, &QTabWidget::tabBarDoubleClicked, this, [this](int) { cxPageControl3DblClick(); });
    return m_pageControl3;
}

void TFmain::connectMenus()
{
    // Several items share one slot. For example, N32, N33 and N39 all run the desktop-monitor
    // hook, and N11 and N23 both end the program.
    const std::pair<const char*, void (TFmain::*)()> bindings[] = {
        { "N29", &TFmain::N29Click },
        { "N31", &TFmain::N31Click },
        { "N3", &TFmain::N3Click },
        { "N2", &TFmain::N2Click },
        { "N41", &TFmain::N41Click },
        { "N4", &TFmain::N4Click },
        { "N5", &TFmain::N5Click },
        { "MenuItem4", &TFmain::N4Click },
        { "MenuItem5", &TFmain::N5Click },
        { "N1", &TFmain::N1Click },
        { "MenuItem1", &TFmain::MenuItem1Click },
        { "N32", &TFmain::N32Click },
        { "N33", &TFmain::N32Click },
        { "N39", &TFmain::N32Click },
        { "N8", &TFmain::N8Click },
        { "N9", &TFmain::N20Click },
        { "N20", &TFmain::N20Click },
        { "N17", &TFmain::N19Click },
        { "N19", &TFmain::N19Click },
        { "N11", &TFmain::N11Click },
        { "N23", &TFmain::N11Click },
    };
    for (const auto& [name, slot] : bindings)
        connect(m_menus.item(QString::fromUtf8(name)), &QAction::triggered, this, slot);
    // N35 and N36 switch monitoring on, and N34 and N37 switch it off. m_timer1 is read only when
    // an action fires, which is after connectMonitoring has created it.
    for (const char* name : { "N35", "N36" })
        connect(
            m_menus.item(QString::fromUtf8(name)), &QAction::triggered, this, [this] { m_timer1->setEnabled(true); });
    for (const char* name : { "N34", "N37" })
        connect(
            m_menus.item(QString::fromUtf8(name)), &QAction::triggered, this, [this] { m_timer1->setEnabled(false); });
    // A double-click on the tray icon restores the window the same way the N8 menu item does.
    connect(m_tray, &TrayIcon::restoreRequested, this, &TFmain::N8Click);
    connect(
        m_search, &StockSearchPanel::searchFailed, this, [this](const QString& m) { MessageBox::critical(this, m); });
}

void TFmain::connectMonitoring()
{
    // An empty quoteUrl in the options falls back to the configured quote service address.
    const QString url = m_options.quoteUrl.isEmpty() ? QString::fromStdString(QuoteServiceUrl()) : m_options.quoteUrl;
    // The cycle gets the database by path and reports back through signals. Batch completions ask
    // TData to refresh the watch list or the indices, each finished tick updates the strip and the
    // status bar, and a database error is reported here.
    m_timer1 = new MonitoringCycle(m_data->databasePath(), url, this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(m_options.monitoringIntervalMs);
    connect(m_timer1, &MonitoringCycle::watchListBatchDone, m_data, &TData::requestWatchListRefresh);
    connect(m_timer1, &MonitoringCycle::indexBatchDone, m_data, &TData::requestIndexRefresh);
    connect(m_timer1, &MonitoringCycle::tickFinished, this, &TFmain::onTickFinished);
    connect(m_timer1, &MonitoringCycle::databaseError, this, &TFmain::onDatabaseError);
}

void TFmain::FormCreate()
{
    DesktopMonitorUnused = true;
    // The browser tabs load before the database check, so they are filled even when monitoring
    // stays off.
    m_webBrowser5->navigate(QUrl(QString::fromStdString(NewsPageUrl())));
    m_webBrowser6->navigate(QUrl(QString::fromStdString(ProductPageUrl())));
    // A database that could not be opened has already been reported; monitoring stays off.
    Database* db = m_data->database();
    if (!db)
        return;
    try {
        // Streaks are zeroed before the reload and before the cycle starts. If this throws, the
        // error is shown and the cycle stays disabled.
        ResetIndexStreaks(*db);
    } catch (const DatabaseError& e) {
        MessageBox::critical(this, QString::fromUtf8(e.what()));
        return;
    }
    // Reloaded after the reset, so the dataset reads the zeroed streaks.
    m_data->T_ss_dp_temp()->reload();
    m_timer1->setEnabled(true);
}

void TFmain::onTickFinished(const TickResult& result)
{
    // The strip is updated from every tick, even a failed one, while the status note changes only
    // on success.
    for (const IndexStripEntry& entry : result.indices.strip)
        m_indexStrip->showEntry(entry);
    if (!result.ok())
        return;
    // With an empty note the refresh time is shown, for example 最后刷新 09:31:05; otherwise the
    // tick's own note is shown.
    const std::string note = result.note();
    m_statusBar->setNote(note.empty()
            ? QStringLiteral("最后刷新 ") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))
            : QString::fromStdString(note));
}

void TFmain::onDatabaseError(const QString& message)
{
    // This note stays until a later successful tick replaces it.
    m_statusBar->setNote(QStringLiteral("监控已停止"));
    MessageBox::critical(this, message);
}

void TFmain::N32Click()
{
    // Does nothing until a desktop window has installed a hook.
    if (m_desktopMonitorHook)
        m_desktopMonitorHook();
}

void TFmain::ApplicationEvents1Minimize()
{
    // Hooks run in the order they were added.
    for (const auto& hook : m_minimizeHooks)
        hook();
}

bool TFmain::WMsyscommand(int command)
{
    // Any command other than the frame's minimise or close is left to the caller by returning
    // false.
    if (command != SC_MINIMIZE && command != SC_CLOSE)
        return false;
    // Minimise and close end the same way, in the tray with a balloon, because fromFrame is true.
    sendToTray(true);
    return true;
}

void TFmain::sendToTray(bool fromFrame)
{
    // Once away, late echoes of the same minimise from the window system change nothing.
    if (m_minimising || m_away)
        return;
    // m_minimising covers the whole call, so changeEvent ignores the state changes that
    // showMinimized raises meanwhile. m_away stays set until N8Click or a spontaneous restore
    // clears it.
    m_minimising = true;
    m_away = true;
    ApplicationEvents1Minimize();
    // With a tray the window disappears and is reached again through the icon; without one it is
    // only minimised.
    if (m_tray->isAvailable()) {
        m_tray->showIcon();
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
        // The balloon, lasting 10000 ms, is shown only for the frame's own minimise or close, not
        // for one started from code.
        if (fromFrame)
            m_tray->showBalloon(QStringLiteral("温馨提示:"), kBalloonText, 10000);
    } else {
        // Without a tray a hidden window could not be reached again: it stays on the taskbar.
        if (!isMinimized())
            showMinimized();
        if (fromFrame)
            m_statusBar->setNote(kBalloonText);
    }
    m_minimising = false;
}

void TFmain::N8Click()
{
    // Clearing m_away first lets the next minimise or close send the window to the tray again; the
    // icon itself stays shown.
    m_away = false;
    showNormal();
    raise();
    activateWindow();
}

void TFmain::N11Click()
{
    // Monitoring is stopped and the icon removed before the event loop is asked to quit.
    m_timer1->setEnabled(false);
    m_tray->hideIcon();
    QCoreApplication::quit();
}

void TFmain::closeEvent(QCloseEvent* event)
{
    // The main form never closes; the frame's close button sends it to the tray.
    event->ignore();
    // Only a close from the window system goes to the tray; a close() from code is ignored and
    // does nothing.
    if (event->spontaneous())
        WMsyscommand(SC_CLOSE);
}

void TFmain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (!isMinimized()) {
        // Restored by the window system (the taskbar, without a tray).
        if (event->spontaneous() && isVisible())
            m_away = false;
        // A restore from code, such as N8Click, clears m_away itself.
        return;
    }
    // A state change raised inside sendToTray must not start it again.
    if (m_minimising)
        return;
    // The window system reports the frame's minimise; a minimise from code takes another path.
    if (event->spontaneous())
        WMsyscommand(SC_MINIMIZE);
    else
        sendToTray(false);
}

void TFmain::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        emit firstPainted();
    }
}

bool TFmain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pageControl3 && event->type() == QEvent::MouseButtonDblClick)
        cxPageControl3DblClick();
    return QMainWindow::eventFilter(watched, event);
}

void TFmain::showLeftPanel(int width)
{
    m_leftWidth = width;
    m_search->show();
    // The total is at least width + 1. For example, with width 151, an 800 px splitter and a 5 px
    // handle, the sizes are 151 and 644.
    const int total = std::max(m_splitter1->width(), width + 1);
    m_splitter1->setSizes({ width, total - width - m_splitter1->handleWidth() });
}

void TFmain::hideLeftPanel()
{
    // The splitter hands its whole width to Panel2 before the panel is hidden.
    m_leftWidth = 0;
    m_splitter1->setSizes({ 0, m_splitter1->width() });
    m_search->hide();
}

// Reports the live width rather than m_leftWidth, so a dragged splitter is reflected.
int TFmain::leftPanelWidth() const { return m_search->isVisible() ? m_search->width() : 0; }

void TFmain::setBottomPanelVisible(bool visible)
{
    // A repeated N4 or N5 changes nothing, so the stored height is kept.
    if (visible == m_pageControl2->isVisible())
        return;
    if (!visible) {
        // The height is saved on hiding so the next show restores it; it starts at 343.
        m_bottomHeight = m_pageControl2->height();
        m_pageControl2->hide();
        return;
    }
    m_pageControl2->show();
    const int total = std::max(m_splitter2->height(), m_bottomHeight + 1);
    // The quote page gets what remains. For example, a 600 px splitter with the 3 px handle and a
    // saved 343 gives 254 and 343.
    m_splitter2->setSizes({ total - m_bottomHeight - m_splitter2->handleWidth(), m_bottomHeight });
}

bool TFmain::isBottomPanelVisible() const { return m_pageControl2->isVisible(); }

int TFmain::bottomPanelHeight() const { return m_pageControl2->isVisible() ? m_pageControl2->height() : 0; }

void TFmain::cxPageControl3DblClick() { setBottomPanelVisible(!m_pageControl2->isVisible()); }

void TFmain::N1Click()
{
    // A failed reload returns false, and the dataset's lastError text is then shown.
    if (!m_data->t_ss()->reload())
        MessageBox::critical(this, m_data->t_ss()->lastError());
}

void TFmain::MenuItem1Click()
{
    if (!m_data->t_ls_k()->reload())
        MessageBox::critical(this, m_data->t_ls_k()->lastError());
}

TFabout* TFmain::aboutBox()
{
    // Created on first use, with the window as parent, unless setAboutBox has supplied one.
    if (!m_about)
        m_about = new TFabout(this);
    return m_about;
}

void TFmain::N20Click() { aboutBox()->showModal(); }

void TFmain::N19Click()
{
    MessageBox::information(this, QStringLiteral("技术支持：请发邮件到 support@example.com，我们会尽快答复。"));
    // The information box comes first, then a mailto link is handed to the system to open a mail
    // client.
    ExternalLinks::open(QUrl(QStringLiteral("mailto:support@example.com")));
}

} // namespace tolvanik
