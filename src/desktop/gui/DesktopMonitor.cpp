/*
 * Builds and runs the desktop monitor: a parentless, frameless, always-on-top tool window holding
 * an icon strip, a stocks grid and an indices grid, with its native shape cut by ContentMask to
 * what it paints. The menu actions hold the state. Public commands trigger those actions, so a
 * check mark and the handler it runs never disagree. Every size change goes through setBaseSize
 * into fitToContent, which grows the base size to fit the grids' content and keeps the right edge
 * in place. Shaking is passed on to ShakeAnimator, and a change in whether shaking is allowed is
 * signalled only when the value changes.
 */
#include "desktop/gui/DesktopMonitor.h"

#include "desktop/DesktopRules.h"
#include "desktop/gui/ContentMask.h"
#include "desktop/gui/DesktopLook.h"
#include "desktop/gui/ShakeAnimator.h"
#include "stocks/MonitoredStocks.h"
#include "store/Database.h"
#include "store/gui/DatasetModel.h"
#include "store/gui/SharedDatasets.h"
#include "widgets/DataGrid.h"
#include "widgets/DatabaseMessages.h"
#include "widgets/GridCellDelegate.h"
#include "widgets/MessageBox.h"
#include "widgets/TaskbarHints.h"
#include "widgets/WindowMover.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace tolvanik {

namespace {

constexpr int kStripHeight = 35;
constexpr int kIndexPanelHeight = 45;
constexpr int kGridFontPixels = 16;

// The stocks grid's columns, in the order they show; High to LimitDown only in full mode. The other
// fields of the table follow, hidden.
struct StockColumns {
    // The values are view column indices and follow the order of watchColumns; the assert in
    // buildGrids ties the two together.
    enum Column { Marker, Name, Latest, ChangePercent, High, Low, ChangeAmount, Open, LimitUp, LimitDown, RiseAbove };
};
struct IndexColumns {
    enum Column { Name, Value, ChangeAmount, ChangePercent, ColumnCount };
};

// A row's colour follows its change in per cent.
GridLayoutModel::ColorRule rowTone(int changePercent)
{
    // The column is captured by value, and the value is read every time a colour is asked for, so
    // the colour tracks the live data.
    return [changePercent](const GridLayoutModel& grid, int row) {
        return ToneColor(ToneOfChange(grid.value(row, changePercent).toDouble()));
    };
}

QWidget* panel(QWidget* parent, const char* name)
{
    auto* p = new QWidget(parent);
    p->setObjectName(QString::fromLatin1(name));
    return p;
}

} // namespace

DesktopMonitor::DesktopMonitor(SharedDatasets& data)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_data(data)
    , m_iconStrip(panel(this, "Panel1"))
    , m_icon(new QLabel(m_iconStrip))
    , m_stocksPanel(panel(this, "Panel3"))
    , m_stocksGrid(new DataGrid(m_stocksPanel))
    , m_indicesPanel(panel(this, "Panel2"))
    , m_indicesGrid(new DataGrid(m_indicesPanel))
    , m_menu(new QMenu(this))
    , m_shaker(new ShakeAnimator(*this))
    , m_mover(new WindowMover(*this))
    , m_mask(new ContentMask(*this))
    , m_baseSize(kMonitorInitialSize, kMonitorInitialSize)
{
    setObjectName(QStringLiteral("Fhind2"));
    // Only what the grids and the icon draw is visible; ContentMask then removes the rest from the
    // native window.
    setAttribute(Qt::WA_TranslucentBackground);
    resize(m_baseSize);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Sizes are set by the commands; the grids' own minimum sizes must not stop a 35 × 35 icon.
    rows->setSizeConstraint(QLayout::SetNoConstraint);
    rows->addWidget(m_iconStrip);
    // Stretch 1 gives any extra height to the stocks panel, while the strip and the index panel
    // keep fixed heights.
    rows->addWidget(m_stocksPanel, 1);
    rows->addWidget(m_indicesPanel);

    m_iconStrip->setFixedHeight(kStripHeight);
    auto* strip = new QHBoxLayout(m_iconStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addStretch(1);
    strip->addWidget(m_icon);
    m_icon->setObjectName(QStringLiteral("Image1"));
    m_icon->setFixedSize(32, kStripHeight);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setPixmap(DesktopIconPixmap(32));
    m_icon->setToolTip(QStringLiteral("双击隐藏/显示(更多功能点右键)"));

    m_stocksPanel->setToolTip(QStringLiteral("双击隐藏/显示(更多功能点图标右键)"));
    m_indicesPanel->setFixedHeight(kIndexPanelHeight);
    buildGrids(data);
    buildMenu();

    // Installed before the mover's, this filter sees the icon's events after it, so it may
    // swallow them: a press on the icon must not reach the strip, whose press moves at once.
    m_icon->installEventFilter(this);
    m_mover->watch(m_iconStrip, Qt::AllButtons);
    m_mover->watch(m_icon, Qt::MiddleButton, Qt::LeftButton);
    connect(m_mover, &WindowMover::moveRequested, this, &DesktopMonitor::moveRequested);
    connect(m_shaker, &ShakeAnimator::finished, this, &DesktopMonitor::shakeFinished);

    // The icon is counted solid, so its transparent corners stay part of the window shape and can
    // still be clicked.
    m_mask->addSolidPart(m_icon);
    // When either grid's content changes size, the window is resized to fit.
    connect(m_stocksGrid, &DataGrid::contentSizeChanged, this, &DesktopMonitor::fitToContent);
    connect(m_indicesGrid, &DataGrid::contentSizeChanged, this, &DesktopMonitor::fitToContent);
    // This first fit makes the initial size reflect whatever content exists at construction.
    fitToContent();
}

void DesktopMonitor::showEvent(QShowEvent* event)
{
    // This runs on every show, before the base class handles the event.
    KeepOffTaskbar(*this);
    QWidget::showEvent(event);
}

DesktopMonitor::~DesktopMonitor() = default;

void DesktopMonitor::buildGrids(SharedDatasets& data)
{
    m_stocksGrid->setObjectName(QStringLiteral("DBGridEh1"));
    m_indicesGrid->setObjectName(QStringLiteral("DBGridEh2"));
    for (auto [grid, host] :
        { std::pair { m_stocksGrid, m_stocksPanel }, std::pair { m_indicesGrid, m_indicesPanel } }) {
        auto* box = new QVBoxLayout(host);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(grid);
        MakeSeeThroughGrid(*grid, kGridFontPixels, Qt::black);
        QTableView* view = grid->view();
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // No selection and no focus, so no highlight is ever painted on the see-through cells.
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setFocusPolicy(Qt::NoFocus);
        // Narrow columns: their text fits only with no margin and no ellipsis.
        view->setItemDelegate(new GridCellDelegate(view, GridCellDelegate::Placement::Plain));
        // Display only: presses fall through to the panel, as on a disabled grid.
        grid->setAttribute(Qt::WA_TransparentForMouseEvents);
        grid->setFocusPolicy(Qt::NoFocus);
    }

    GridColumn marker = Column("tb", "  ", 23);
    marker.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::vector<GridColumn> watchColumns { marker, Column("name", "名称", 79), Column("zxj", "最新价", 57),
        Column("zdf", "涨跌幅", 63), Hidden(Column("zgj", "最高价", 57)), Hidden(Column("zdj", "最低价", 60)),
        Hidden(Column("zde", "涨跌额", 58)), Hidden(Column("kpj", "开盘价", 61)), Hidden(Column("ztj", "涨停价", 56)),
        Hidden(Column("dtj", "跌停价", 62)), Hidden(Column("jg", "涨过", 0)) };
    // This ties the column list to the enum: RiseAbove is 10, so there must be exactly 11 columns.
    Q_ASSERT(watchColumns.size() == StockColumns::RiseAbove + 1);
    m_stocksGrid->setDataset(
        data.monitoredStocks(), WithHiddenFields(std::move(watchColumns), data.watchList()->fields()));
    GridLayoutModel* stocks = m_stocksGrid->layoutModel();
    stocks->setRowColor(rowTone(StockColumns::ChangePercent));
    // The marker cell's colour comes from comparing Latest with RiseAbove. An invalid colour
    // (RowColour) leaves the row colour in place.
    stocks->setCellColor(StockColumns::Marker, [](const GridLayoutModel& grid, int row) {
        return MarkerColor(ToneOfMarker(
            grid.value(row, StockColumns::Latest).toDouble(), grid.value(row, StockColumns::RiseAbove).toDouble()));
    });

    GridColumn indexName = Column("name", "", 34);
    indexName.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::vector<GridColumn> indexColumns { indexName, Column("zs", "", 78), Column("zde", "", 56),
        Column("zdf", "", 39) };
    Q_ASSERT(indexColumns.size() == IndexColumns::ColumnCount);
    m_indicesGrid->setDataset(data.indices(), std::move(indexColumns));
    // New prices repaint the monitor after the main window and the floating grid, each in a turn
    // of the event loop of its own.
    stocks->setAnnounceDelay(kRepaintAfterFloatingGridMs);
    m_indicesGrid->layoutModel()->setAnnounceDelay(kRepaintAfterFloatingGridMs);
    m_indicesGrid->layoutModel()->setRowColor(rowTone(IndexColumns::ChangePercent));
    m_indicesGrid->view()->horizontalHeader()->hide();
}

void DesktopMonitor::buildMenu()
{
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    const auto add = [this](const char* name, const char* caption, bool checkable) {
        QAction* a = m_menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
        return a;
    };
    m_compactModeAction = add("N3", "精减模式", true);
    m_shakeAction = add("N7", "抖动提醒", true);
    m_alertNoticeAction = add("AlertNoticeItem", "通知提醒", true);
    m_alertSoundAction = add("AlertSoundItem", "声音提醒", true);
    m_iconOnlyAction = add("N5", "只显示图标", true);
    m_showQuotesAction = add("N6", "显示行情", false);
    m_closeDesktopAction = add("N1", "关闭桌面", false);
    m_exitAction = add("N2", "退出软件", false);
    // At start, compact mode and notices are checked; every other checkable item is unchecked.
    m_compactModeAction->setChecked(true);
    m_alertNoticeAction->setChecked(true);

    // A checkable item has already flipped its mark when `triggered` arrives.
    connect(m_compactModeAction, &QAction::triggered, this, [this](bool compact) { setCompactMode(compact); });
    // Turning shaking off also drops any queued shakes. The permission is then re-evaluated and
    // announced only if it changed.
    connect(m_shakeAction, &QAction::triggered, this, [this](bool enabled) {
        if (!enabled)
            dropQueuedShakes();
        announceShakeAllowed();
    });
    // The mark follows the monitor: set while only the icon shows, whichever command collapsed it.
    connect(m_iconOnlyAction, &QAction::triggered, this, [this](bool iconOnly) {
        if (iconOnly)
            showCollapsed();
        else
            showExpanded();
    });
    // The order is: hide, then markUsed (which may emit shakeAllowedChanged), then ask the main
    // window to show.
    connect(m_closeDesktopAction, &QAction::triggered, this, [this] {
        hide();
        markUsed();
        emit closeDesktopRequested();
    });
    connect(m_exitAction, &QAction::triggered, this, &DesktopMonitor::exitRequested);
}

bool DesktopMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_icon)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        // Every press on the icon is swallowed so that it never reaches the strip; only a right
        // press also opens the menu at the cursor.
        if (press->button() == Qt::RightButton)
            m_menu->popup(press->globalPosition().toPoint());
        event->accept();
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // A double-click with any button is swallowed, but only the left button toggles the size.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            toggleExpanded();
        return true;
    case QEvent::ContextMenu:
        // Also follows a right press on some platforms, which has opened the menu already.
        if (!m_menu->isVisible())
            m_menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// These wrappers trigger the actions, so checkable items flip their mark and run the same handler
// as a menu choice.
void DesktopMonitor::closeDesktop() { m_closeDesktopAction->trigger(); }

void DesktopMonitor::exitProgram() { m_exitAction->trigger(); }

void DesktopMonitor::toggleCompactMode() { m_compactModeAction->trigger(); }

void DesktopMonitor::toggleIconOnly() { m_iconOnlyAction->trigger(); }

void DesktopMonitor::toggleShakeReminder() { m_shakeAction->trigger(); }

void DesktopMonitor::toggleExpanded()
{
    // The width decides, not the menu: expanding from full mode gives 240 with the columns kept.
    if (width() >= kMonitorCollapseThreshold)
        showCollapsed();
    else
        showExpanded();
}

void DesktopMonitor::placeAtTopRight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, a work-area width of 0 is passed to TopRightLeft.
    const int workAreaWidth = screen ? screen->availableGeometry().width() : 0;
    move(TopRightLeft(workAreaWidth, width()), 0);
}

void DesktopMonitor::setBaseSize(int width, int height, bool place)
{
    m_baseSize = QSize(width, height);
    fitToContent();
    if (place)
        placeAtTopRight();
}

void DesktopMonitor::fitToContent()
{
    // The index panel shows every index, at least at its design height.
    m_indicesPanel->setFixedHeight(std::max(kIndexPanelHeight, m_indicesGrid->contentHeight()));
    QSize size = m_baseSize;
    // isHidden reflects an explicit hide even before the window is shown, so fitting works before
    // the first show.
    if (!m_stocksPanel->isHidden()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int screenHeight = screen ? screen->availableGeometry().height() : size.height();
        const int width = std::max(m_stocksGrid->contentWidth(), m_indicesGrid->contentWidth());
        const int height = kStripHeight + m_stocksGrid->contentHeight() + m_indicesPanel->height();
        // expandedTo only grows, so the base size is a floor, and the height is capped at the
        // screen's available height. For example, base 240×260 with content 300 wide and
        // 35+220+45=300 tall gives 300×300.
        size = size.expandedTo(QSize(width, std::min(height, screenHeight)));
    }
    // When the size is unchanged, returning early avoids a needless move.
    if (size == this->size())
        return;
    // Growing keeps the right edge where the top-right placement put it, but never pushes the
    // left edge off the screen (a monitor never placed yet sits at the left).
    const int right = x() + this->width();
    resize(size);
    // For example, x=1680 and width 240 give right=1920; a new width of 300 moves x to 1620. With
    // x=0 and width 35, growing to 240 gives max(−205, 0)=0.
    move(std::max(right - size.width(), std::min(x(), 0)), y());
}

void DesktopMonitor::showExpanded()
{
    setPanelsVisible(true);
    // The panels are made visible first so that fitToContent sees them and grows to fit the
    // content.
    setBaseSize(kMonitorExpandedWidth, kMonitorExpandedHeight, true);
}

void DesktopMonitor::showCollapsed()
{
    setPanelsVisible(false);
    // The panels are hidden first so that fitToContent keeps the exact collapsed size.
    setBaseSize(kMonitorCollapsedSize, kMonitorCollapsedSize, true);
}

void DesktopMonitor::setCompactMode(bool compact)
{
    // This sets the mark for direct calls; when called from the menu, the mark has already
    // flipped.
    m_compactModeAction->setChecked(compact);
    // Columns High through LimitDown (indices 4 to 9) are the six columns that show only in full
    // mode.
    for (int column = StockColumns::High; column <= StockColumns::LimitDown; ++column)
        m_stocksGrid->view()->setColumnHidden(column, compact);
    // Only the width changes; the current base height is kept.
    setBaseSize(compact ? kMonitorExpandedWidth : kMonitorFullWidth, m_baseSize.height(), true);
}

bool DesktopMonitor::isCompactMode() const { return m_compactModeAction->isChecked(); }

void DesktopMonitor::setPanelsVisible(bool visible)
{
    m_stocksPanel->setVisible(visible);
    m_indicesPanel->setVisible(visible);
    // The icon-only mark always mirrors whether the panels are visible.
    m_iconOnlyAction->setChecked(!visible);
}

void DesktopMonitor::requestShake() { m_shaker->request(); }

int DesktopMonitor::queuedShakes() const { return m_shaker->queued(); }

void DesktopMonitor::dropQueuedShakes() { m_shaker->dropQueued(); }

bool DesktopMonitor::isShaking() const { return m_shaker->isShaking(); }

bool DesktopMonitor::shakeEnabled() const { return m_shakeAction->isChecked(); }

void DesktopMonitor::showOnApplicationMinimize() { showNormal(); }

// The permission combines the unused-since-start flag with the shake item's mark.
bool DesktopMonitor::shakeAllowed() const { return DesktopShakeAllowed(m_unusedSinceStart, shakeEnabled()); }

void DesktopMonitor::announceShakeAllowed()
{
    const bool allowed = shakeAllowed();
    // A signal is emitted only when the permission changes.
    if (allowed == m_announcedShakeAllowed)
        return;
    m_announcedShakeAllowed = allowed;
    emit shakeAllowedChanged(allowed);
}

void DesktopMonitor::markUsed()
{
    m_unusedSinceStart = false;
    announceShakeAllowed();
}

void DesktopMonitor::openFromMenu()
{
    Database* db = m_data.database();
    // Without a database the command returns silently and shows no message.
    if (!db)
        return;
    int monitored = 0;
    // A database error while counting is shown as a critical message, and the monitor is left
    // unchanged.
    try {
        monitored = CountMonitoredStocks(*db);
    } catch (const DatabaseError& e) {
        MessageBox::critical(nullptr, DatabaseErrorText(QString::fromUtf8(e.what())));
        return;
    }
    if (monitored < 1) {
        MessageBox::information(nullptr, QStringLiteral("至少需要选择一只监控股票"));
        return;
    }
    // The monitor is marked used before it is shown, so the shake permission updates first.
    markUsed();
    // The width returns to kMonitorExpandedWidth, the current base height is kept, and the window
    // is placed at the top right.
    setBaseSize(kMonitorExpandedWidth, m_baseSize.height(), true);
    show();
    // Raising the window brings it above other windows before opened is emitted.
    raise();
    emit opened();
}

} // namespace tolvanik
