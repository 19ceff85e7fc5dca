// The grids draw their cells from kept layouts: every text must land on the very pixels the style
// (or QPainter::drawText, for the see-through grids) gives it, selected or not, in any alignment.
#include "store/Database.h"
#include "store/gui/DatasetModel.h"
#include "support/TempDir.h"
#include "widgets/GridCellDelegate.h"
#include "widgets/GridLayoutModel.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

namespace tolvanik {
namespace {

// What the see-through grids drew before their texts were kept: drawText in the cell, clipped.
class DrawTextDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        painter->save();
        painter->setClipRect(cell.rect);
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(QPalette::Text));
        painter->drawText(cell.rect.adjusted(1, 0, -1, 0), static_cast<int>(cell.displayAlignment), cell.text);
        painter->restore();
    }
};

class GridCellDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<Database>(Database::create(m_dir.file("Data.db")));
        m_db->exec("CREATE TABLE cells (id INTEGER PRIMARY KEY, name TEXT, price REAL, volume INTEGER)");
        m_db->exec("INSERT INTO cells (name, price, volume) VALUES ('贵州茅台', 1438.94, 12345),"
                   " ('平安银行', 11.7, 9), ('万科A', -0.125, 1234567), ('ST', 3, NULL)");
        m_data = std::make_unique<DatasetModel>(m_db.get(), QStringLiteral("SELECT * FROM cells ORDER BY id"));
        ASSERT_TRUE(m_data->reload());
    }

    // A view over the cells in the given alignments, drawn with the given delegate.
    std::unique_ptr<QTableView> viewWith(QAbstractItemDelegate* delegate, int fontPixels)
    {
        auto view = std::make_unique<QTableView>();
        auto* layout = new GridLayoutModel(view.get());
        layout->setDataset(m_data.get());
        GridColumn left = Column("name", "名称", 70);
        left.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        GridColumn right = Column("volume", "成交量", 80);
        right.alignment = Qt::AlignRight | Qt::AlignVCenter;
        layout->setColumns({ left, Column("price", "最新价", 61, "#0.00"), right, Column("price", "价", 53) });
        layout->setRowColor([](const GridLayoutModel& grid, int row) {
            return grid.value(row, 1).toDouble() < 10 ? QColor(0, 0, 255) : QColor();
        });
        view->setModel(layout);
        delegate->setParent(view.get());
        view->setItemDelegate(delegate);
        for (int c = 0; c < 4; ++c)
            view->setColumnWidth(c, layout->columns()[static_cast<std::size_t>(c)].width);
        QFont font = view->font();
        font.setPixelSize(fontPixels);
        view->setFont(font);
        view->setFocusPolicy(Qt::NoFocus);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->verticalHeader()->hide();
        view->resize(320, 160);
        return view;
    }

    static QImage cells(QTableView& view)
    {
        QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        view.viewport()->render(&image);
        return image;
    }

    test::TempDir m_dir;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<DatasetModel> m_data;
};

TEST_F(GridCellDelegateTest, TextsLandWhereTheStyleDrawsThem)
{
    for (int pixels : { 12, 13, 16 }) {
        SCOPED_TRACE(pixels);
        auto kept = viewWith(new GridCellDelegate(nullptr), pixels);
        auto styled = viewWith(new QStyledItemDelegate(nullptr), pixels);
        EXPECT_TRUE(cells(*kept) == cells(*styled));
        // A selected row: the highlight and its text colour.
        kept->selectRow(1);
        styled->selectRow(1);
        EXPECT_TRUE(cells(*kept) == cells(*styled));
        // Again, now from the kept layouts.
        EXPECT_TRUE(cells(*kept) == cells(*styled));
    }
}

TEST_F(GridCellDelegateTest, PlainTextsLandWhereDrawTextPutsThem)
{
    for (int pixels : { 13, 16 }) {
        SCOPED_TRACE(pixels);
        auto kept = viewWith(new GridCellDelegate(nullptr, GridCellDelegate::Placement::Plain), pixels);
        auto drawn = viewWith(new DrawTextDelegate(nullptr), pixels);
        EXPECT_TRUE(cells(*kept) == cells(*drawn));
        // A column too narrow for its text: clipped at the cell, as before.
        kept->setColumnWidth(0, 20);
        drawn->setColumnWidth(0, 20);
        EXPECT_TRUE(cells(*kept) == cells(*drawn));
    }
}

} // namespace
} // namespace tolvanik
