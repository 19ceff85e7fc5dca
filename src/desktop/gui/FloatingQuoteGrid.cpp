#include "desktop/gui/FloatingQuoteGrid.h"

#include "desktop/DesktopRules.h"
#include "desktop/gui/ContentMask.h"
#include "desktop/gui/DesktopLook.h"
#include "store/gui/DatasetModel.h"
#include "store/gui/SharedDatasets.h"
#include "widgets/DataGrid.h"
#include "widgets/TaskbarHints.h"
#include "widgets/WindowMover.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace tolvanik {

namespace {

constexpr int kStripHeight = 35;
constexpr int kIconLeft = 689;
constexpr int kFontPixels = 11;
constexpr int kIndicatorWidth = 12;

} // namespace

FloatingQuoteGrid::FloatingQuoteGrid(SharedDatasets& data)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_iconStrip(new QWidget(this))
    , m_icon(new QLabel(m_iconStrip))
    , m_grid(new DataGrid(this))
    , m_menu(new QMenu(this))
    , m_closeAction(m_menu->addAction(QStringLiteral("关闭")))
    , m_mover(new WindowMover(*this))
    , m_mask(new ContentMask(*this))
{
    setObjectName(QStringLiteral("FHind"));
    setAttribute(Qt::WA_TranslucentBackground);
    QFont f = font();
    f.setPixelSize(kFontPixels);
    setFont(f);
    resize(kFloatingGridWidth, kFloatingGridHeight);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(m_iconStrip);
    rows->addWidget(m_grid, 1);

    m_iconStrip->setObjectName(QStringLiteral("Panel1"));
    m_iconStrip->setFixedHeight(kStripHeight);
    m_icon->setObjectName(QStringLiteral("Image1"));
    m_icon->setGeometry(kIconLeft, 0, 32, 32);
    m_icon->setPixmap(DesktopIconPixmap(32));

    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_closeAction->setObjectName(QStringLiteral("N1"));
    connect(m_closeAction, &QAction::triggered, this, &QWidget::hide);

    buildGrid(data);

    // A press anywhere moves the window, except the icon's right button, which opens its menu.
    // This filter goes first so that it sees the icon's events after the mover.
    m_icon->installEventFilter(this);
    m_mover->watch(this, Qt::AllButtons);
    m_mover->watch(m_iconStrip, Qt::AllButtons);
    m_mover->watch(m_icon, Qt::LeftButton | Qt::MiddleButton);
    m_mover->watch(m_grid->view()->viewport(), Qt::AllButtons);
    m_mover->watch(m_grid->view()->horizontalHeader(), Qt::AllButtons);
    m_mover->watch(m_grid->view()->verticalHeader(), Qt::AllButtons);
    connect(m_mover, &WindowMover::moveRequested, this, &FloatingQuoteGrid::moveRequested);

    m_mask->addSolidPart(m_icon);
    connect(m_grid, &DataGrid::contentSizeChanged, this, &FloatingQuoteGrid::fitToContent);
    fitToContent();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void FloatingQuoteGrid::showEvent(QShowEvent* event)
{
    KeepOffTaskbar(*this);
    QWidget::showEvent(event);
}

void FloatingQuoteGrid::fitToContent()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->availableGeometry().height() : kFloatingGridHeight;
    const int height = std::min(kStripHeight + m_grid->contentHeight(), screenHeight);
    const QSize size = QSize(kFloatingGridWidth, kFloatingGridHeight).expandedTo(QSize(m_grid->contentWidth(), height));
    if (size != this->size())
        resize(size);
}

FloatingQuoteGrid::~FloatingQuoteGrid() = default;

void FloatingQuoteGrid::buildGrid(SharedDatasets& data)
{
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    MakeSeeThroughGrid(*m_grid, kFontPixels, TitleMaroon());
    QTableView* view = m_grid->view();
    // The row indicator of the old grid: a narrow empty column that marks the current row.
    view->verticalHeader()->show();
    view->verticalHeader()->setFixedWidth(kIndicatorWidth);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The window grows to show every row and column: an opaque bar would float in the see-through window.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    GridColumn code = Column("code", "代码", 0);
    code.visible = false;
    std::vector<GridColumn> columns { code, Column("name", "名称", 58), Column("zxj", "最新价", 43),
        Column("zdf", "涨跌幅", 45), Column("zgj", "最高价", 47), Column("zdj", "最低价", 44),
        Column("zde", "涨跌额", 44), Column("cje", "成交额", 51), Column("cjl", "成交量", 56),
        Column("kpj", "开盘价", 51), Column("zspj", "昨收盘", 48), Column("ztj", "涨停价", 53),
        Column("dtj", "跌停价", 52), Column("cbj", "成本价", 48, "#0.00"), Column("cygf", "持有股数", 62),
        Column("hs", "换手", 42) };
    m_grid->setDataset(data.watchList(), WithHiddenFields(std::move(columns), data.watchList()->fields()));
    // New prices repaint this window just after the main window, not in the same turn of the loop.
    m_grid->layoutModel()->setAnnounceDelay(kRepaintAfterMainWindowMs);
}

bool FloatingQuoteGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_icon)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ContextMenu) {
        // Also follows a right press on some platforms, which has opened the menu already.
        if (!m_menu->isVisible())
            m_menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    // The icon's presses must not reach the strip too, or a right click would start a move.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton)
            m_menu->popup(press->globalPosition().toPoint());
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingQuoteGrid::closeGrid() { m_closeAction->trigger(); }

void FloatingQuoteGrid::showOnApplicationMinimize() { showNormal(); }

void FloatingQuoteGrid::showInPlaceOf(QWidget* mainWindow)
{
    if (mainWindow)
        mainWindow->hide();
    show();
    raise();
}

} // namespace tolvanik
