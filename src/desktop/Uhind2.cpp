/*
 * Builds and drives the desktop monitor, a frameless, always-on-top window with a see-through
 * background. It holds a strip with the icon, a grid of the watch list's quotes below it and a
 * grid of index quotes at the bottom. The icon's menu and double-click switch between compact and
 * full columns, and between a 35-pixel icon and the 240-wide expanded view. Each change resizes
 * the window and pins it to the top right of the primary screen. ShakeAnimator does the shaking
 * and WindowMover the moving. The free functions open and close the monitor from the main window
 * and keep the flag that DesktopShakeAllowed reads.
 */
#include "desktop/Uhind2.h"

#include "app/DataGrid.h"
#include "app/MessageBox.h"
#include "desktop/DesktopRules.h"
#include "desktop/UDesktopLook.h"
#include "desktop/UShakeAnimator.h"
#include "desktop/UWindowMover.h"
#include "store/Database.h"
#include "store/DatasetModel.h"
#include "store/Udata.h"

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

// Shown only in full mode.
const QStringList& fullModeFields()
{
    // buildGrids also creates these six columns hidden, which matches the compact item being
    // checked at start.
    static const QStringList fields { QStringLiteral("zgj"), QStringLiteral("zdj"), QStringLiteral("zde"),
        QStringLiteral("kpj"), QStringLiteral("ztj"), QStringLiteral("dtj") };
    return fields;
}

GridColumn column(const char* field, const char* title, int width, bool visible = true)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.visible = visible;
    return c;
}

QColor rowTone(const DatasetModel& data, int row)
{
    // A missing or non-numeric change reads as 0 and gives the flat tone.
    return ToneColor(ToneOfChange(data.value(row, QStringLiteral("zdf")).toDouble()));
}

QWidget* panel(QWidget* parent, const char* name)
{
    auto* p = new QWidget(parent);
    p->setObjectName(QString::fromLatin1(name));
    return p;
}

} // namespace

TFhind2::TFhind2(TData& data)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_panel1(panel(this, "Panel1"))
    , m_image1(new QLabel(m_panel1))
    , m_panel3(panel(this, "Panel3"))
    , m_grid1(new DataGrid(m_panel3))
    , m_panel2(panel(this, "Panel2"))
    , m_grid2(new DataGrid(m_panel2))
    , m_popupMenu1(new QMenu(this))
    , m_shaker(new ShakeAnimator(*this))
    , m_mover(new WindowMover(*this))
{
    setObjectName(QStringLiteral("Fhind2"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(kMonitorInitialSize, kMonitorInitialSize);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Sizes are set by the commands; the grids' own minimum sizes must not stop a 35 × 35 icon.
    rows->setSizeConstraint(QLayout::SetNoConstraint);
    rows->addWidget(m_panel1);
    rows->addWidget(m_panel3, 1);
    rows->addWidget(m_panel2);

    m_panel1->setFixedHeight(kStripHeight);
    auto* strip = new QHBoxLayout(m_panel1);
    strip->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the icon to the right end of the strip.
    strip->addStretch(1);
    strip->addWidget(m_image1);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setFixedSize(32, kStripHeight);
    m_image1->setAlignment(Qt::AlignCenter);
    m_image1->setPixmap(DesktopIconPixmap(32));
    m_image1->setToolTip(QStringLiteral("双击隐藏/显示(更多功能点右键)"));

    m_panel3->setToolTip(QStringLiteral("双击隐藏/显示(更多功能点图标右键)"));
    m_panel2->setFixedHeight(kIndexPanelHeight);
    buildGrids(data);
    buildMenu();

    // Installed before the mover's, this filter sees the icon's events after it, so it may
    // swallow them: a press on the icon must not reach the strip, whose press moves at once.
    m_image1->installEventFilter(this);
    m_mover->watch(m_panel1, Qt::AllButtons);
    m_mover->watch(m_image1, Qt::MiddleButton, Qt::LeftButton);
    connect(m_mover, &WindowMover::moveRequested, this, &TFhind2::moveRequested);
    connect(m_shaker, &ShakeAnimator::finished, this, &TFhind2::shakeFinished);
}

TFhind2::~TFhind2() = default;

void TFhind2::buildGrids(TData& data)
{
    m_grid1->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid2->setObjectName(QStringLiteral("DBGridEh2"));
    for (auto [grid, host] : { std::pair { m_grid1, m_panel3 }, std::pair { m_grid2, m_panel2 } }) {
        auto* box = new QVBoxLayout(host);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(grid);
        MakeSeeThroughGrid(*grid, kGridFontPixels, Qt::black);
        QTableView* view = grid->view();
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setFocusPolicy(Qt::NoFocus);
        view->setItemDelegate(new PlainTextDelegate(view));
        // Display only: presses fall through to the panel, as on a disabled grid.
        grid->setAttribute(Qt::WA_TransparentForMouseEvents);
        grid->setFocusPolicy(Qt::NoFocus);
    }

    GridColumn marker = column("tb", "  ", 23);
    marker.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The marker column "tb" has a blank title and only carries a colour. The last six columns
    // start hidden for compact mode.
    std::vector<GridColumn> watchColumns { marker, column("name", "名称", 79), column("zxj", "最新价", 57),
        column("zdf", "涨跌幅", 63), column("zgj", "最高价", 57, false), column("zdj", "最低价", 60, false),
        column("zde", "涨跌额", 58, false), column("kpj", "开盘价", 61, false), column("ztj", "涨停价", 56, false),
        column("dtj", "跌停价", 62, false) };
    m_grid1->setDataset(data.t_temp_ss(), WithHiddenFields(std::move(watchColumns), data.t_ss()->fields()));
    m_grid1->layoutModel()->setRowColor(rowTone);
    // Only the marker column gets a colour of its own; every other field gets an invalid QColor.
    // For example, a latest price of 10.50 against a rise-alert price of 10.00 gives Red, and 9.80
    // gives Lime.
    m_grid1->layoutModel()->setCellColor([](const DatasetModel& ds, int row, const QString& field) {
        if (field != QLatin1String("tb"))
            return QColor();
        return MarkerColor(ToneOfMarker(
            ds.value(row, QStringLiteral("zxj")).toDouble(), ds.value(row, QStringLiteral("jg")).toDouble()));
    });

    GridColumn indexName = column("name", "", 34);
    indexName.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    m_grid2->setDataset(
        data.T_ss_dp_temp(), { indexName, column("zs", "", 78), column("zde", "", 56), column("zdf", "", 39) });
    m_grid2->layoutModel()->setRowColor(rowTone);
    // The index grid has untitled columns and no header row.
    m_grid2->view()->horizontalHeader()->hide();
}

void TFhind2::buildMenu()
{
    m_popupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto add = [this](const char* name, const char* caption, bool checkable) {
        QAction* a = m_popupMenu1->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
        return a;
    };
    m_n3 = add("N3", "精减模式", true);
    m_n7 = add("N7", "抖动提醒", true);
    m_n5 = add("N5", "只显示图标", true);
    m_n6 = add("N6", "显示行情", false);
    m_n1 = add("N1", "关闭桌面", false);
    m_n2 = add("N2", "退出软件", false);
    m_n3->setChecked(true);

    // A checkable item has already flipped its mark when `triggered` arrives.
    connect(m_n3, &QAction::triggered, this, [this](bool compact) { SetCompactMode(compact); });
    connect(m_n7, &QAction::triggered, this, &TFhind2::shakeSettingChanged);
    // Only checking the item collapses the window; unchecking it changes nothing.
    connect(m_n5, &QAction::triggered, this, [this](bool iconOnly) {
        if (iconOnly)
            ShowCollapsed();
    });
    // The window hides itself here; showing the main window is left to whoever receives the
    // signal.
    connect(m_n1, &QAction::triggered, this, [this] {
        hide();
        emit closeDesktopRequested();
    });
    connect(m_n2, &QAction::triggered, this, &TFhind2::exitRequested);
}

bool TFhind2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_image1)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton)
            m_popupMenu1->popup(press->globalPosition().toPoint());
        // Returning true stops the press here, after the mover has already seen it.
        event->accept();
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // Only a left double-click toggles the window; double-clicks with other buttons are
        // swallowed as well.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            Image1DblClick();
        return true;
    case QEvent::ContextMenu:
        // Also follows a right press on some platforms, which has opened the menu already.
        if (!m_popupMenu1->isVisible())
            m_popupMenu1->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// Each of these NxClick methods triggers its action, so calls from code take the same path as menu
// clicks. trigger also flips a checkable item's mark before triggered is sent.
void TFhind2::N1Click() { m_n1->trigger(); }

void TFhind2::N2Click() { m_n2->trigger(); }

void TFhind2::N3Click() { m_n3->trigger(); }

void TFhind2::N5Click() { m_n5->trigger(); }

void TFhind2::N7Click() { m_n7->trigger(); }

void TFhind2::Image1DblClick()
{
    // The width decides, not the menu: expanding from full mode gives 240 with the columns kept.
    if (width() >= kMonitorCollapseThreshold)
        ShowCollapsed();
    else
        ShowExpanded();
}

// A 1920-pixel available width and a 240-wide window give x 1680, and y is always 0. With no
// primary screen the width counts as 0, so x becomes minus the window width.
void TFhind2::PlaceAtTopRight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int workAreaWidth = screen ? screen->availableGeometry().width() : 0;
    move(TopRightLeft(workAreaWidth, width()), 0);
}

void TFhind2::ShowExpanded()
{
    setPanelsVisible(true);
    resize(kMonitorExpandedWidth, kMonitorExpandedHeight);
    PlaceAtTopRight();
}

void TFhind2::ShowCollapsed()
{
    setPanelsVisible(false);
    // At 35 by 35 pixels only the 35-pixel strip with its 32-pixel icon shows.
    resize(kMonitorCollapsedSize, kMonitorCollapsedSize);
    PlaceAtTopRight();
}

void TFhind2::SetCompactMode(bool compact)
{
    // The mark is set here too, so a direct call keeps the menu in step with the columns.
    m_n3->setChecked(compact);
    const GridLayoutModel* layout = m_grid1->layoutModel();
    for (const QString& field : fullModeFields())
        m_grid1->view()->setColumnHidden(layout->columnOf(field), compact);
    resize(compact ? kMonitorExpandedWidth : kMonitorFullWidth, height());
    PlaceAtTopRight();
}

bool TFhind2::isCompactMode() const { return m_n3->isChecked(); }

void TFhind2::setPanelsVisible(bool visible)
{
    m_panel3->setVisible(visible);
    m_panel2->setVisible(visible);
}

// Requests go to the animator, which queues them and reports the end through shakeFinished.
void TFhind2::ShakeDesktopMonitor() { m_shaker->request(); }

int TFhind2::queuedShakes() const { return m_shaker->queued(); }

void TFhind2::dropQueuedShakes() { m_shaker->dropQueued(); }

bool TFhind2::isShaking() const { return m_shaker->isShaking(); }

bool TFhind2::shakeEnabled() const { return m_n7->isChecked(); }

// Shows the window in its normal state where it last was, without placing it again.
void TFhind2::ApplicationEvents1Minimize() { showNormal(); }

bool OpenDesktopMonitor(Database* db, QWidget* mainWindow, TFhind2& monitor, bool& desktopMonitorUnused)
{
    // Without a database there is no message and no opening.
    if (!db)
        return false;
    int monitored = 0;
    try {
        // "check" is quoted because CHECK is an SQL keyword; a row counts as monitored when its
        // value is 1.
        Statement count = db->prepare("SELECT count(*) FROM t_ss WHERE \"check\" = ?1");
        count.bind(1, 1);
        if (count.step())
            monitored = static_cast<int>(count.integer(0));
    } catch (const DatabaseError& e) {
        // A database error shows its message and leaves both the main window and the monitor as
        // they were.
        MessageBox::critical(mainWindow, QString::fromUtf8(e.what()));
        return false;
    }
    if (monitored < 1) {
        MessageBox::information(mainWindow, QStringLiteral("至少需要选择一只监控股票"));
        return false;
    }
    if (mainWindow)
        mainWindow->hide();
    // Clearing the flag lets DesktopShakeAllowed pass from now on, as long as the shake item is
    // checked. The width goes to 240 while the height stays.
    desktopMonitorUnused = false;
    monitor.resize(kMonitorExpandedWidth, monitor.height());
    monitor.PlaceAtTopRight();
    monitor.show();
    monitor.raise();
    return true;
}

void CloseDesktopMonitor(QWidget* mainWindow, TFhind2& monitor, bool& desktopMonitorUnused)
{
    if (mainWindow)
        mainWindow->show();
    // Closing also counts as using the monitor, so the flag stays cleared afterwards.
    desktopMonitorUnused = false;
    monitor.hide();
}

bool DesktopShakeAllowed(bool desktopMonitorUnused, const TFhind2& monitor)
{
    // The shake setting is the monitor's own "抖动提醒" menu check.
    return DesktopShakeAllowed(desktopMonitorUnused, monitor.shakeEnabled());
}

} // namespace tolvanik
