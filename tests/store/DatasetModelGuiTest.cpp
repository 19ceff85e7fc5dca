// The shared datasets under monitoring: a batch's values go into exactly the rows they name,
// rows that come and go are inserted and removed, the footer follows, the search list pages.
#include "app/StockSearchPanel.h"
#include "desktop/gui/ContentMask.h"
#include "quotes/Refresh.h"
#include "stocks/WatchList.h"
#include "store/Database.h"
#include "store/gui/DatasetModel.h"
#include "store/gui/SharedDatasets.h"
#include "support/FakeQuoteSource.h"
#include "support/TempDir.h"
#include "widgets/DataGrid.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tolvanik {
namespace {

using test::TempDir;

// Each test gets a fresh database file with six watch-list stocks opened through SharedDatasets, a
// DataGrid bound to the watch list showing code, price and profit with a summed footer, and model
// testers that abort on any inconsistent signal or index from both datasets and the grid's layout
// model. Members are destroyed in reverse order: the testers first, then the grid, the datasets,
// and the temporary folder last.
class DatasetModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = m_dir.file("Data.db");
        // The returned Database is discarded at once; the stocks are added through a separate
        // handle closed at the end of its scope, before SharedDatasets opens the same file.
        Database::create(path);
        {
            Database db = Database::open(path);
            for (const char* code : kCodes)
                ASSERT_EQ(AddToWatchList(db, code, { "10", "100", "0", "0", "" }), AddOutcome::Added) << code;
        }
        ASSERT_TRUE(m_data.open(QString::fromStdString(path))) << m_data.lastError().toStdString();
        // Reloaded so the monitored dataset holds the six rows just added.
        m_data.monitoredStocks()->reload();
        // The casts put both pointers into one initializer list of QAbstractItemModel*.
        for (QAbstractItemModel* m : { static_cast<QAbstractItemModel*>(m_data.watchList()),
                 static_cast<QAbstractItemModel*>(m_data.monitoredStocks()) })
            m_testers.push_back(
                std::make_unique<QAbstractItemModelTester>(m, QAbstractItemModelTester::FailureReportingMode::Fatal));
        // The profit column shows lr with two decimals; footerSum makes the footer show the
        // column's total, which the footer checks compare with a full sum.
        GridColumn profit = Column("lr", "利润", 45, "#0.00");
        profit.footerSum = true;
        m_grid.setDataset(m_data.watchList(), { Column("code", "代码", 67), Column("zxj", "最新价", 52), profit });
        m_grid.setFooterVisible(true);
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            m_grid.layoutModel(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    }

    Database& db() { return *m_data.database(); }

    // Returns -1 when the code has no row.
    qint64 idOf(const char* code)
    {
        auto st = db().prepare("SELECT id FROM t_ss WHERE code = ?1");
        st.bind(1, code);
        return st.step() ? st.integer(0) : -1;
    }

    // One batch as the worker writes and hands it on: the given rows at the given prices, every
    // other written column empty.
    WatchListBatchValues batchOf(const std::map<qint64, double>& prices, bool withMonitoredIds = false)
    {
        WatchListBatch batch;
        const auto& names = WatchListWrittenColumns();
        // One UPDATE with a numbered parameter per written column in order and the row id bound
        // last, as ?N+1 for N columns.
        std::string sql = "UPDATE t_ss SET ";
        for (std::size_t c = 0; c < names.size(); ++c)
            sql += (c ? ", " : "") + names[c] + " = ?" + std::to_string(c + 1);
        sql += " WHERE id = ?" + std::to_string(names.size() + 1);
        auto update = db().prepare(sql);
        for (const auto& [id, price] : prices) {
            batch.ids.push_back(id);
            std::vector<StoredValue> row(names.size());
            row[0] = price; // zxj
            row[1] = (price - 10) * 100; // lr
            // The table receives the same values as the batch, so a fresh read agrees with it:
            // 11.5 gives a profit of (11.5 - 10) * 100 = 150, and 9.25 gives -75.
            update.bind(1, price).bind(2, (price - 10) * 100);
            // Every other written column becomes NULL in the table and stays a default-constructed
            // StoredValue in the batch.
            for (std::size_t c = 2; c < names.size(); ++c)
                update.bindNull(static_cast<int>(c) + 1);
            update.bind(static_cast<int>(names.size()) + 1, static_cast<std::int64_t>(id)).execute();
            // Values lie row after row, names.size() per id, in the order of batch.ids.
            batch.values.insert(batch.values.end(), row.begin(), row.end());
        }
        if (withMonitoredIds) {
            // What the worker read at the start of its tick.
            std::vector<std::int64_t> ids;
            // Ids with check = 1 in id order, so a row added before this call is among them.
            auto monitored = db().prepare("SELECT id FROM t_ss WHERE \"check\" = 1 ORDER BY id");
            while (monitored.step())
                ids.push_back(monitored.integer(0));
            batch.monitoredIds = ids;
        }
        return ToDatasetValues(std::move(batch));
    }

    // The profit summed over the dataset's rows, as a full pass would.
    double profitOverTable() const
    {
        double sum = 0;
        const DatasetModel* list = m_data.watchList();
        for (int r = 0; r < list->rowCount(); ++r)
            sum += list->value(r, QStringLiteral("lr")).toDouble();
        return sum;
    }

    void expectFooterIsTheTableSum()
    {
        EXPECT_DOUBLE_EQ(m_grid.footerValue(QStringLiteral("lr")), profitOverTable());
        // The footer text must be the sum with two decimals, matching the column's "#0.00" format.
        EXPECT_EQ(m_grid.footerText(QStringLiteral("lr")), QString::number(profitOverTable(), 'f', 2));
    }

    // Every cell the grid shows, as kept between paints, equals its stored value formatted now.
    void expectGridTextsAreFresh()
    {
        const GridLayoutModel* layout = m_grid.layoutModel();
        const DatasetModel* list = m_data.watchList();
        ASSERT_EQ(layout->rowCount(), list->rowCount());
        for (int r = 0; r < layout->rowCount(); ++r) {
            for (int c = 0; c < layout->columnCount(); ++c) {
                const GridColumn& column = layout->columns()[static_cast<std::size_t>(c)];
                // layout->text is the text cached between paints, so a cell left stale after a
                // batch, or after rows move, differs from formatting the stored value now.
                EXPECT_EQ(layout->text(r, c), FormatCell(list->value(r, column.field), column.format))
                    << column.field.toStdString() << " row " << r;
            }
        }
    }

    static constexpr const char* kCodes[] = { "sh600000", "sh600036", "sh600519", "sz000001", "sz000002", "sz000858" };

    TempDir m_dir;
    SharedDatasets m_data;
    DataGrid m_grid;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
};

TEST_F(DatasetModelTest, ABatchChangesExactlyItsRowsAndKeepsTheSelection)
{
    // sz000001 is not in the batch below, so the test can check that the selection and that row's
    // values survive it.
    m_grid.selectId(idOf("sz000001"));
    const qint64 selected = m_grid.selectedId();
    ASSERT_EQ(selected, idOf("sz000001"));
    const int selectedRow = m_data.watchList()->rowOfId(selected);
    std::vector<QVariant> untouched;
    for (int c = 0; c < m_data.watchList()->columnCount(); ++c)
        untouched.push_back(m_data.watchList()->value(selectedRow, c));
    QSignalSpy changed(m_data.watchList(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(m_data.watchList(), &QAbstractItemModel::modelReset);
    QSignalSpy shown(m_grid.layoutModel(), &QAbstractItemModel::dataChanged);

    const qint64 a = idOf("sh600036");
    const qint64 b = idOf("sz000002");
    m_data.applyWatchListBatch(batchOf({ { a, 11.5 }, { b, 9.25 } }));

    ASSERT_EQ(changed.size(), 2) << "one announcement per changed row, none for the others";
    std::set<int> rows;
    for (const QList<QVariant>& signal : changed) {
        const auto tl = signal[0].value<QModelIndex>();
        const auto br = signal[1].value<QModelIndex>();
        // Each announcement covers a single row.
        EXPECT_EQ(tl.row(), br.row());
        rows.insert(tl.row());
    }
    const DatasetModel* list = m_data.watchList();
    EXPECT_EQ(rows, (std::set<int> { list->rowOfId(a), list->rowOfId(b) }));
    // The grid repaints the price and profit cells alone (its columns 1 and 2); the code is left.
    ASSERT_FALSE(shown.isEmpty());
    for (const QList<QVariant>& signal : shown) {
        EXPECT_EQ(signal[0].value<QModelIndex>().column(), 1);
        EXPECT_EQ(signal[1].value<QModelIndex>().column(), 2);
    }
    EXPECT_EQ(list->value(list->rowOfId(a), QStringLiteral("zxj")).toDouble(), 11.5);
    EXPECT_EQ(list->value(list->rowOfId(b), QStringLiteral("lr")).toDouble(), -75.0);
    for (int c = 0; c < list->columnCount(); ++c)
        EXPECT_EQ(list->value(selectedRow, c), untouched[static_cast<std::size_t>(c)]) << "untouched row";
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(m_grid.selectedId(), selected);
    expectFooterIsTheTableSum();
    expectGridTextsAreFresh();

    // The same values again change nothing.
    changed.clear();
    // Values equal to those held raise no dataChanged, so a repeated batch causes no repaint.
    m_data.applyWatchListBatch(batchOf({ { a, 11.5 }, { b, 9.25 } }));
    EXPECT_EQ(changed.size(), 0);
}

// Five of the six rows change, sh600519 left out, and the monitored dataset must announce them as
// one range over rows 0 to 5, the unchanged row inside it included, rather than as five signals.
TEST_F(DatasetModelTest, MostRowsChangingIsOneRange)
{
    std::map<qint64, double> prices;
    for (const char* code : kCodes)
        prices[idOf(code)] = 12;
    prices.erase(idOf("sh600519"));
    QSignalSpy changed(m_data.monitoredStocks(), &QAbstractItemModel::dataChanged);
    m_data.applyWatchListBatch(batchOf(prices));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), static_cast<int>(std::size(kCodes)) - 1);
}

TEST_F(DatasetModelTest, RowsThatComeAndGoAreInsertedAndRemovedAndTheFooterFollows)
{
    // Gives sh600000 a profit of 50 and sz000858 a profit of 225; the other rows keep an empty
    // profit.
    m_data.applyWatchListBatch(batchOf({ { idOf("sh600000"), 10.5 }, { idOf("sz000858"), 12.25 } }));
    m_grid.selectId(idOf("sz000002"));
    const qint64 selected = m_grid.selectedId();
    QSignalSpy inserted(m_data.watchList(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m_data.watchList(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(m_data.watchList(), &QAbstractItemModel::modelReset);

    // Added straight to the database, so neither dataset knows of it yet.
    ASSERT_EQ(AddToWatchList(db(), "sh601398", { "5", "1000", "0", "0", "" }), AddOutcome::Added);
    const qint64 added = idOf("sh601398");
    // A batch naming a row the dataset does not hold yet reads the table again.
    m_data.applyWatchListBatch(batchOf({ { added, 5.5 } }, true));
    EXPECT_EQ(inserted.size(), 1);
    // The new row has the highest id and arrives as the last row, through one insert; the reset
    // spy shows no reset over the whole test.
    EXPECT_EQ(m_data.watchList()->rowOfId(added), m_data.watchList()->rowCount() - 1);
    EXPECT_GE(m_data.monitoredStocks()->rowOfId(added), 0) << "the monitored set grew";
    EXPECT_EQ(m_grid.selectedId(), selected);
    expectFooterIsTheTableSum();
    // 50 + 225 + (5.5 - 10) * 100 = 50 + 225 - 450 = -175.
    EXPECT_EQ(m_grid.footerValue(QStringLiteral("lr")), 50 + 225 - 450);
    expectGridTextsAreFresh();

    auto remove = db().prepare("DELETE FROM t_ss WHERE code = ?1");
    remove.bind(1, "sh600000").execute();
    // The refresh finds the deleted row gone and removes it from the dataset.
    m_data.refreshAfterWatchListBatch();
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(m_data.watchList()->rowOfId(idOf("sh600000")), -1);
    EXPECT_EQ(m_grid.selectedId(), selected);
    expectFooterIsTheTableSum();
    // With sh600000 gone its 50 drops out: 225 - 450 = -225.
    EXPECT_EQ(m_grid.footerValue(QStringLiteral("lr")), 225 - 450);
    EXPECT_EQ(reset.size(), 0) << "no reset: selection and scroll stay by themselves";
    // Rows moved up by the removal show their own texts, not those of the rows once there.
    expectGridTextsAreFresh();
}

TEST_F(DatasetModelTest, ADelayedGridShowsFreshTextsAtOnceAndTellsItsViewsLater)
{
    GridLayoutModel* layout = m_grid.layoutModel();
    // The layout model now holds back its dataChanged for this delay; qWaitFor below polls up to
    // its default timeout.
    layout->setAnnounceDelay(40);
    QSignalSpy told(layout, &QAbstractItemModel::dataChanged);
    const qint64 a = idOf("sh600036");
    const qint64 b = idOf("sz000858");
    m_data.applyWatchListBatch(batchOf({ { a, 11.5 } }));
    m_data.applyWatchListBatch(batchOf({ { b, 13.25 } }));
    EXPECT_EQ(told.size(), 0) << "the views hear of it later";
    // Cached texts and footer are already current although no signal has gone out.
    expectGridTextsAreFresh();
    expectFooterIsTheTableSum();
    // Both batches in one announcement over the rows between them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }));
    const DatasetModel* list = m_data.watchList();
    // top and bottom start outside the row range so any announced row narrows them.
    int top = list->rowCount();
    int bottom = -1;
    for (const QList<QVariant>& signal : told) {
        top = std::min(top, signal[0].value<QModelIndex>().row());
        bottom = std::max(bottom, signal[1].value<QModelIndex>().row());
    }
    EXPECT_EQ(top, std::min(list->rowOfId(a), list->rowOfId(b)));
    EXPECT_EQ(bottom, std::max(list->rowOfId(a), list->rowOfId(b)));

    // What waits is told before rows go, while its rows are where it says (the model tester
    // checks every index).
    told.clear();
    // A third batch leaves an announcement waiting.
    m_data.applyWatchListBatch(batchOf({ { idOf("sz000858"), 14.0 } }));
    ASSERT_EQ(told.size(), 0);
    auto remove = db().prepare("DELETE FROM t_ss WHERE code = ?1");
    remove.bind(1, "sh600000").execute();
    m_data.refreshAfterWatchListBatch();
    // The removal sends the waiting announcement first, while its row numbers still match the
    // model.
    EXPECT_GE(told.size(), 1);
    expectGridTextsAreFresh();
    expectFooterIsTheTableSum();
}

TEST_F(DatasetModelTest, TickValuesEqualWhatTheTableHolds)
{
    // A real tick through the core: what the grids take over equals a fresh read of t_ss.
    std::map<std::string, std::string> prices { { "sh600036", "35.5" }, { "sz000001", "10.2" } };
    // Only two of the six stocks get prices from the fake source.
    test::FakeQuoteSource quotes(test::PricesFrom(prices));
    StreakBook streaks;
    // A second connection on the same file, as a refresh worker holds.
    Database worker = Database::open(m_data.databasePath().toStdString());
    std::vector<WatchListBatchValues> batches;
    // The callback converts each batch as the refresh hands it on; one tick must give exactly one
    // batch, and it carries the monitored ids.
    RefreshWatchList(
        worker, quotes, streaks, {}, [&](WatchListBatch b) { batches.push_back(ToDatasetValues(std::move(b))); });
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_TRUE(batches[0].monitoredIds.has_value());
    for (const auto& b : batches)
        m_data.applyWatchListBatch(b);
    // A model read fresh over the whole table in id order is the reference; every cell of the live
    // watch list must equal it in the same row and column.
    DatasetModel fresh(m_data.database(), QStringLiteral("SELECT * FROM t_ss ORDER BY id"));
    ASSERT_TRUE(fresh.reload());
    const DatasetModel* list = m_data.watchList();
    ASSERT_EQ(fresh.rowCount(), list->rowCount());
    for (int r = 0; r < fresh.rowCount(); ++r) {
        for (int c = 0; c < fresh.columnCount(); ++c)
            EXPECT_EQ(list->value(r, c), fresh.value(r, c)) << fresh.fields()[c].toStdString() << " row " << r;
    }
    expectFooterIsTheTableSum();
}

TEST_F(DatasetModelTest, TheSearchListIsHandedOnPageByPage)
{
    // The panel drives the master list through its search box.
    StockSearchPanel panel(m_data.masterList(), nullptr);
    DatasetModel* list = m_data.masterList();
    // The tester fetches more from within its own handlers of a reset or an insert and then
    // reports its nested insert as a change in flight; so it checks the list once all is read.
    const auto check = [list] {
        // The tester is made only once nothing is left to fetch, so its own fetches cannot nest
        // inside an insert.
        ASSERT_FALSE(list->canFetchMore({}));
        QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    };
    long long all = 0;
    {
        auto count = db().prepare("SELECT COUNT(*) FROM t_gp");
        ASSERT_TRUE(count.step());
        all = count.integer(0);
    }
    // More than two pages, so the first fetchMore adds a full page and later ones are still left
    // to do.
    ASSERT_GT(all, 2 * StockSearchPanel::kPageSize);

    // A blank search lists every stock, one page at a time.
    panel.searchBox()->setText(QStringLiteral(" "));
    EXPECT_EQ(list->rowCount(), StockSearchPanel::kPageSize);
    EXPECT_EQ(list->fields(), QStringList({ "id", "code", "name", "class" })) << "only what the grid shows";
    EXPECT_TRUE(list->canFetchMore({}));
    list->fetchMore({});
    EXPECT_EQ(list->rowCount(), 2 * StockSearchPanel::kPageSize);
    while (list->canFetchMore({}))
        list->fetchMore({});
    EXPECT_EQ(list->rowCount(), all);
    check();
    std::set<qint64> ids;
    for (int r = 0; r < list->rowCount(); ++r) {
        ids.insert(list->idAt(r));
        if (r > 0)
            EXPECT_LT(list->idAt(r - 1), list->idAt(r)) << "in id order, no row twice";
    }
    // Ids strictly increase, so the set's size equals all only if every row appears once.
    EXPECT_EQ(static_cast<long long>(ids.size()), all);

    // '%' and '_' find nothing, so they are matched as plain characters and not as LIKE wildcards;
    // a code matching nothing gives an empty list.
    for (const char* nothing : { "zzzzqqqq", "%", "_" }) {
        panel.searchBox()->setText(QString::fromUtf8(nothing));
        EXPECT_EQ(list->rowCount(), 0) << nothing;
        check();
    }
    // A code's digits find that one stock.
    panel.searchBox()->setText(QStringLiteral("600519"));
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->value(0, QStringLiteral("code")).toString(), QStringLiteral("sh600519"));
    check();
}

TEST(FormatCell, NumbersReadAsQtWritesThem)
{
    // The grids format every changed cell on each tick with a faster writer than QString::number;
    // the texts must stay what QString::number gives.
    const double values[] = { 0.0, -0.0, 1.0, 0.1, 0.125, 10.125, 1438.94, -1.005, 2.675, 1e-7, 123456789.125, 1e15,
        1e16, 1.5e21, -3.25e-5, 99.995, 0.3 + 0.6, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, -0.001, -0.004, -0.005,
        -0.125, 0.375, 1e-5, 123456.789012345, 0.0001, 1234567890123456.0 };
    // The list holds decimal ties that doubles sit just above or below (-1.005, 2.675, 99.995),
    // negative zero, the smallest and largest doubles, and magnitudes near 1e15 to 1e16 where
    // fifteen significant digits stop being enough.
    for (double v : values) {
        EXPECT_EQ(FormatCell(v, QStringLiteral("#0.00")), QString::number(v, 'f', 2)) << v;
        // With no format the reference is 'g' with 15 significant digits.
        EXPECT_EQ(FormatCell(v, QString()), QString::number(v, 'g', 15)) << v;
    }
    EXPECT_EQ(FormatCell(QVariant::fromValue<qlonglong>(-42), QString()), "-42");
    EXPECT_EQ(FormatCell(QVariant::fromValue<qlonglong>(7), QStringLiteral("#0.00")), "7.00");
    // An empty QVariant formats as an empty string.
    EXPECT_EQ(FormatCell(QVariant(), QString()), QString());
}

TEST(ContentMaskRegion, OpaquePixelsInBandsAndAPartEqualsTheWhole)
{
    // Premultiplied pixels may not have a colour channel above alpha, so each pixel uses its alpha
    // as its red channel.
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto paint = [&image](const QRect& r, int alpha) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x)
                image.setPixel(x, y, qRgba(alpha, 0, 0, alpha));
        }
    };
    paint(QRect(2, 2, 10, 5), 255);
    paint(QRect(20, 2, 5, 5), 200);
    paint(QRect(5, 10, 30, 3), 127); // below half opaque: see-through
    // Alpha 128 counts as opaque while 127 does not, so the cut lies between them.
    paint(QRect(0, 20, 40, 1), 128);
    paint(QRect(10, 25, 3, 5), 255);
    // Only the four rectangles at alpha 255, 200 and 128 make up the expected region.
    QRegion expected;
    expected += QRect(2, 2, 10, 5);
    expected += QRect(20, 2, 5, 5);
    expected += QRect(0, 20, 40, 1);
    expected += QRect(10, 25, 3, 5);
    EXPECT_EQ(ContentMask::opaqueRegion(image), expected);
}

TEST(ContentMaskRegion, APartOfTheWindowIsShapedAsTheWholeIsThere)
{
    QWidget window;
    // With a translucent background only what the labels paint counts as content.
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(200, 80);
    auto* text = new QLabel(QStringLiteral("600519 贵州茅台 1688.00"), &window);
    text->setGeometry(5, 5, 190, 30);
    auto* more = new QLabel(QStringLiteral("-12.34%"), &window);
    more->setGeometry(40, 45, 100, 30);
    const QRegion whole = ContentMask::paintedRegion(window);
    ASSERT_FALSE(whole.isEmpty());
    // Each part's region must be the whole region clipped to that part and to the window; the last
    // part reaches past the 200 by 80 window, so that clipping is checked too.
    for (const QRect part :
        { QRect(0, 0, 200, 80), QRect(10, 8, 50, 20), QRect(30, 30, 120, 40), QRect(190, 70, 30, 30) })
        EXPECT_EQ(ContentMask::paintedRegion(window, part), whole & (part & window.rect()))
            << part.x() << "," << part.y();
}

} // namespace
} // namespace tolvanik
