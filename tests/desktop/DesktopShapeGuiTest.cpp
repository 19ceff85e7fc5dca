// The floating windows as a user sees them: shaped to what they draw (see-through and
// click-through elsewhere), wide and tall enough for every value and row, and a shake that ends
// where it began even where the window manager holds the window back.

#include "support/GuiDesktopFixture.h"

#include "desktop/gui/ContentMask.h"
#include "desktop/gui/ShakeAnimator.h"
#include "widgets/DataGrid.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace tolvanik;
using namespace tolvanik::test;

namespace {

class DesktopShapeTest : public GuiDesktopFixture {
protected:
    // The next `count` stocks of the master list, monitored, with figures as a tick leaves them.
    void addStocks(int count)
    {
        Statement codes = db().prepare("SELECT code FROM t_gp ORDER BY id LIMIT ?1 OFFSET ?2");
        codes.bind(1, count).bind(2, m_added);
        m_added += count;
        std::vector<std::string> list;
        while (codes.step())
            list.push_back(codes.text(0));
        double price = 3.5;
        for (const std::string& code : list) {
            addStock({ code.c_str(), price, price > 10 ? 1.25 : -0.82, 0.0 });
            price *= 1.7;
        }
        afterTick();
    }

    static QRect cell(const DataGrid& grid, int row, const char* field)
    {
        const QTableView* view = grid.view();
        const QRect r = view->visualRect(grid.layoutModel()->index(row, grid.layoutModel()->columnOf(field)));
        return QRect(view->viewport()->mapTo(view->window(), r.topLeft()), r.size());
    }

    int m_added = 0;
};

TEST_F(DesktopShapeTest, EachWindowIsShapedToWhatItDraws)
{
    addStocks(3);
    m_monitor->openFromMenu();
    m_grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_monitor.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_grid.get()));

    for (QWidget* window : { static_cast<QWidget*>(m_monitor.get()), static_cast<QWidget*>(m_grid.get()) }) {
        SCOPED_TRACE(window->objectName().toStdString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->windowHandle()->mask().isEmpty(); }));
        const QRegion mask = window->windowHandle()->mask();
        EXPECT_NE(mask.boundingRect(), QRect()) << "something is drawn";
        EXPECT_LT(mask.boundingRect().width() * mask.boundingRect().height(), window->width() * window->height() * 2)
            << "sanity";
        // Nothing is drawn in the strip left of the icon: a click there reaches what lies beneath.
        EXPECT_FALSE(mask.contains(QPoint(2, 2)));
        const QLabel* icon = window->findChild<QLabel*>(QStringLiteral("Image1"));
        EXPECT_TRUE(mask.contains(icon->geometry().center())) << "the icon is solid";
    }
    const DataGrid& stocks = *m_monitor->stocksGrid();
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(m_monitor->windowHandle()->mask().intersects(cell(stocks, row, "name"))) << row;
        // The marker column is empty for these rows: see-through.
        const QRect marker = cell(stocks, row, "tb");
        EXPECT_FALSE(m_monitor->windowHandle()->mask().contains(marker.center())) << row;
    }

    // More rows reshape the window once the grid has them; collapsing leaves only the icon.
    addStocks(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_monitor->windowHandle()->mask().intersects(cell(stocks, 4, "name")); }));
    m_monitor->showCollapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_monitor->windowHandle()->mask().boundingRect().width() <= 35; }));
    EXPECT_LE(m_monitor->windowHandle()->mask().boundingRect().height(), 35);
}

// The index rows once read "3288.71 -16.22-0.49": every value keeps a gap to its neighbours and
// no column is narrower than its widest value.
TEST_F(DesktopShapeTest, ValuesFitTheirColumnsAndNeverTouch)
{
    db().exec("UPDATE t_ss_dp SET zs = 13288.71, zde = -116.22, zdf = -10.49");
    addStocks(4);
    m_data.indices()->reload();
    m_monitor->toggleCompactMode(); // full mode: every column shown
    const DataGrid* grids[] = { m_monitor->stocksGrid(), m_monitor->indicesGrid(), m_grid->grid() };
    for (const DataGrid* grid : grids) {
        SCOPED_TRACE(grid->objectName().toStdString());
        const QTableView* view = grid->view();
        const QFontMetrics metrics(view->font());
        const GridLayoutModel& model = *grid->layoutModel();
        for (int row = 0; row < model.rowCount(); ++row) {
            int previousRight = -1;
            for (int column = 0; column < model.columnCount(); ++column) {
                if (view->isColumnHidden(column))
                    continue;
                const QString text = model.text(row, column);
                const int width = view->columnWidth(column);
                const int textWidth = metrics.horizontalAdvance(text);
                EXPECT_GT(width, textWidth) << text.toStdString();
                if (text.isEmpty())
                    continue;
                const int left = view->columnViewportPosition(column) + (width - textWidth) / 2;
                EXPECT_GT(left, previousRight + 1) << "touches its left neighbour: " << text.toStdString();
                previousRight = left + textWidth;
            }
        }
    }
}

TEST_F(DesktopShapeTest, WindowsGrowToShowEveryRowWithoutScrollBars)
{
    addStocks(14);
    m_monitor->openFromMenu();
    const int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    const int rowsHeight = m_monitor->stocksGrid()->contentHeight();
    EXPECT_GE(m_monitor->stocksGrid()->view()->viewport()->height() + 1,
        std::min(rowsHeight, screenHeight) - m_monitor->stocksGrid()->view()->horizontalHeader()->height());
    EXPECT_GE(m_monitor->height(), std::min(35 + rowsHeight + 45, screenHeight));
    EXPECT_EQ(
        m_monitor->geometry().topRight(), QPoint(QGuiApplication::primaryScreen()->availableGeometry().width() - 1, 0));
    EXPECT_GE(m_grid->height(), std::min(35 + m_grid->grid()->contentHeight(), screenHeight));
    EXPECT_GE(m_grid->width(), m_grid->grid()->contentWidth());
    for (const QTableView* view : { m_grid->grid()->view(), m_monitor->stocksGrid()->view() }) {
        EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
}

// A window manager keeps a window below the screen's top edge; each step of the shake goes to a
// place reckoned from the start, so the window still ends where it started.
class TopEdgeWindow final : public QWidget {
protected:
    void moveEvent(QMoveEvent* event) override
    {
        QWidget::moveEvent(event);
        if (pos().y() < 0)
            move(pos().x(), 0);
    }
};

TEST(ShakeAtTheTopEdge, EndsWhereItStarted)
{
    TopEdgeWindow window;
    window.resize(240, 260);
    window.move(500, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    ShakeAnimator shaker(window);
    QSignalSpy finished(&shaker, &ShakeAnimator::finished);
    shaker.request();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(window.pos(), start);
}

} // namespace
