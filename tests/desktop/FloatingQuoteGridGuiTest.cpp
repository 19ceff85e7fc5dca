/*
 * Checks the floating quote grid window, with the monitor, main window and watch-list rows coming
 * from GuiDesktopFixture (addStock feeds rows, afterTick applies them). The tests cover its window
 * flags, start-up size and placement, and the columns, order and formatting of its rows. They also
 * cover how presses on a row, the icon strip or the icon become move requests, a row selection or
 * the menu. Further tests show where the grid and monitor appear after a minimise, a close or
 * showInPlaceOf. The last test checks that SaveDesktopScreenshots writes five non-empty images and
 * then puts both windows back as they were.
 */
#include "desktop/gui/DesktopMonitor.h"
#include "desktop/gui/DesktopScreenshots.h"
#include "desktop/gui/FloatingQuoteGrid.h"
#include "support/GuiDesktopFixture.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvanik;
using namespace tolvanik::test;

namespace {

using FloatingQuoteGridTest = GuiDesktopFixture;

// Pixels of a screenshot that differ from its backdrop (the top-left corner is see-through).
int drawnPixels(const QImage& image)
{
    // The corner pixel serves as the backdrop, and any pixel of another colour counts as drawn,
    // antialiased edges included; a shot with 20 differing pixels returns 20.
    const QRgb backdrop = image.pixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixel(x, y) != backdrop ? 1 : 0;
    }
    return drawn;
}

TEST_F(FloatingQuoteGridTest, IsASeeThroughWindowCentredOnTheScreen)
{
    EXPECT_EQ(m_grid->objectName(), "FHind");
    const Qt::WindowFlags flags = m_grid->windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(m_grid->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(m_grid->isVisible());
    // The design size, widened where the design's column widths add up to more.
    EXPECT_EQ(m_grid->size(), QSize(std::max(725, m_grid->grid()->contentWidth()), 421));
    // The expected centre comes from the whole screen geometry, not the available geometry, so a
    // taskbar does not move it.
    EXPECT_EQ(m_grid->geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    EXPECT_EQ(m_grid->icon()->geometry().left(), 689);
    QStringList menu;
    // Each action becomes "objectName text", so one comparison checks both, and the list must hold
    // exactly one action.
    for (const QAction* a : m_grid->menu()->actions())
        menu << a->objectName() + ' ' + a->text();
    EXPECT_EQ(menu, QStringList { "N1 关闭" });
}

TEST_F(FloatingQuoteGridTest, ShowsEveryWatchListRowInFifteenColumns)
{
    addStock({ "sz000001", 10.0, 0.5, 0.0, "", true, 12.5 });
    addStock({ "sh600000", 8.0, -0.5, 0.0, "", false, 7 });
    afterTick();

    const DataGrid& grid = *m_grid->grid();
    const GridLayoutModel& model = *grid.layoutModel();
    const auto* header = grid.view()->horizontalHeader();
    QStringList titles;
    std::vector<int> widths;
    // Sections are walked in visual order and mapped to logical indices, so titles and widths
    // follow the on-screen order; hidden sections such as code are skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        titles << model.headerData(logical, Qt::Horizontal).toString();
        widths.push_back(header->sectionSize(logical));
    }
    EXPECT_EQ(titles,
        QStringList({ "名称", "最新价", "涨跌幅", "最高价", "最低价", "涨跌额", "成交额", "成交量", "开盘价", "昨收盘",
            "涨停价", "跌停价", "成本价", "持有股数", "换手" }));
    const std::vector<int> designWidths { 58, 43, 45, 47, 44, 44, 51, 56, 51, 48, 53, 52, 48, 62, 42 };
    // A width may exceed its design width but not fall short; the loop stops at the shorter list,
    // and a missing column then shows up in the title comparison.
    for (std::size_t i = 0; i < widths.size() && i < designWidths.size(); ++i)
        EXPECT_GE(widths[i], designWidths[i]) << i;
    // The code column stays in the model, before name, but is never shown.
    EXPECT_TRUE(grid.view()->isColumnHidden(model.columnOf("code")));
    EXPECT_LT(model.columnOf("code"), model.columnOf("name"));

    // The unmonitored stock is listed too; the cost price has two decimals.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.text(1, model.columnOf("name")), "浦发银行");
    EXPECT_EQ(model.text(0, model.columnOf("cbj")), "12.50");
    EXPECT_EQ(model.text(1, model.columnOf("cbj")), "7.00");
    EXPECT_EQ(grid.view()->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(FloatingQuoteGridTest, APressOnARowMovesTheWindowAndSelectsTheRow)
{
    addStock({ "sz000001", 10.0, 0.5, 0.0 });
    afterTick();
    m_grid->show();
    QSignalSpy moves(m_grid.get(), &FloatingQuoteGrid::moveRequested);
    QTableView* view = m_grid->grid()->view();
    const QRect cell = view->visualRect(view->model()->index(0, 1));

    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell.center());
    // One press and release on a row gives exactly one moveRequested and selects that row.
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(m_grid->grid()->selectedRow(), 0);

    // A press on the icon strip also requests a move, so the count reaches two.
    QTest::mousePress(m_grid->iconStrip(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(m_grid->iconStrip(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(moves.count(), 2);

    // The icon's right button opens its menu and moves nothing.
    QTest::mousePress(m_grid->icon(), Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(m_grid->icon(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(moves.count(), 2);
    EXPECT_TRUE(m_grid->menu()->isVisible());
    // The menu is hidden again so it does not stay open after the test.
    m_grid->menu()->hide();
}

TEST_F(FloatingQuoteGridTest, CloseHidesItAndLeavesTheMainWindowHidden)
{
    // The main window is hidden first, so both windows come up as they would after a minimise.
    m_mainWindow.hide();
    m_monitor->showOnApplicationMinimize();
    m_grid->showOnApplicationMinimize();
    ASSERT_TRUE(m_grid->isVisible());

    // Closing hides only the grid: the main window stays hidden and the monitor stays up.
    m_grid->closeGrid();

    EXPECT_FALSE(m_grid->isVisible());
    EXPECT_FALSE(m_mainWindow.isVisible());
    EXPECT_TRUE(m_monitor->isVisible());
}

TEST_F(FloatingQuoteGridTest, MinimiseShowsBothWindowsWhereTheyWere)
{
    // Never opened: both come up at their start-up geometry, the grid where it was dragged.
    const QRect monitorGeometry = m_monitor->geometry();
    m_grid->move(120, 80);
    const QSize gridSize = m_grid->size();
    m_mainWindow.hide();

    m_monitor->showOnApplicationMinimize();
    m_grid->showOnApplicationMinimize();

    EXPECT_TRUE(m_monitor->isVisible());
    EXPECT_TRUE(m_grid->isVisible());
    EXPECT_EQ(m_monitor->windowState(), Qt::WindowNoState);
    EXPECT_EQ(m_grid->windowState(), Qt::WindowNoState);
    EXPECT_EQ(m_monitor->geometry(), monitorGeometry);
    EXPECT_EQ(m_grid->geometry(), QRect(QPoint(120, 80), gridSize));
    // Neither window has been used since start, so the monitor keeps its start-up geometry.
    EXPECT_TRUE(m_monitor->isUnusedSinceStart());

    // A collapsed monitor that was closed comes back collapsed.
    m_monitor->showCollapsed();
    m_monitor->hide();
    m_monitor->showOnApplicationMinimize();
    m_grid->showOnApplicationMinimize();
    EXPECT_TRUE(m_monitor->isVisible());
    // The collapsed size comes back after hide and a later minimise.
    EXPECT_EQ(m_monitor->size(), QSize(35, 35));
}

TEST_F(FloatingQuoteGridTest, Button4HidesTheMainWindowAndShowsTheGrid)
{
    m_grid->showInPlaceOf(&m_mainWindow);
    EXPECT_FALSE(m_mainWindow.isVisible());
    EXPECT_TRUE(m_grid->isVisible());
}

TEST_F(FloatingQuoteGridTest, ScreenshotsOfEveryStateLeaveTheWindowsAsTheyWere)
{
    addStock({ "sz000001", 10.52, 1.25, 10.00, "●" });
    addStock({ "sh600000", 7.31, -0.82, 0.0 });
    afterTick();
    m_monitor->showCollapsed();
    // This geometry is compared again once all the screenshots are taken.
    const QRect before = m_monitor->geometry();

    const QString dir = QString::fromStdString(m_dir.file("shots"));
    const QStringList files = SaveDesktopScreenshots(*m_monitor, *m_grid, dir);

    const std::pair<const char*, QSize> expected[] = { { "desktop-monitor-expanded.png", { 240, 260 } },
        { "desktop-monitor-collapsed.png", { 35, 35 } }, { "desktop-monitor-full.png", { 580, 260 } },
        { "desktop-monitor-on-desktop.png", { 820, 320 } }, { "floating-grid.png", { 725, 421 } } };
    ASSERT_EQ(files.size(), 5);
    for (const auto& [name, size] : expected) {
        const QImage image(QDir(dir).filePath(QString::fromLatin1(name)));
        // At least the design size: the windows grow to show every value.
        const QSize shot = image.size() / image.devicePixelRatio();
        // Only the collapsed state, 35 wide, must match exactly; the other windows may grow.
        if (size.width() == 35)
            EXPECT_EQ(shot, size) << name;
        EXPECT_GE(shot.width(), size.width()) << name;
        EXPECT_GE(shot.height(), size.height()) << name;
        // More than one pixel in a hundred must differ from the backdrop: a 240×260 shot needs
        // over 624.
        EXPECT_GT(drawnPixels(image), image.width() * image.height() / 100) << name;
    }
    // After the shots, the monitor is collapsed at its old place, and both windows are hidden
    // again because neither was shown before.
    EXPECT_EQ(m_monitor->geometry(), before);
    EXPECT_TRUE(m_monitor->stocksPanel()->isHidden());
    EXPECT_TRUE(m_monitor->isCompactMode());
    EXPECT_FALSE(m_monitor->isVisible());
    EXPECT_FALSE(m_grid->isVisible());
}

} // namespace
