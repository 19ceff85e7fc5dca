// The alert management dialog and the condition editor on one shared current record: adding,
// changing and deleting through the buttons, both tabs following one selection, posting on a
// move and dropping on close, refusals that keep what was typed, and the quote panel's refresh.

#include "support/GuiMainWindowFixture.h"

#include "alerts/gui/AlertConditionEditor.h"
#include "alerts/gui/AlertConditionModel.h"
#include "alerts/gui/AlertManagementDialog.h"
#include "app/AlertCommands.h"
#include "app/WatchListGrid.h"
#include "widgets/DataGrid.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace tolvanik::test {
namespace {

// Runs the main window on a database file and drives the alert management dialog and its condition
// editor by object name, as a user would. The tests check the message boxes shown through m_boxes.
class AlertDialogsGuiTest : public GuiMainWindowFixture {
protected:
    void SetUp() override
    {
        GuiMainWindowFixture::SetUp();
        // The figures of the suggestion example on the first stock.
        exec(
            "UPDATE t_ss SET kpj = 8, zdf = 1.23, cbj = 10.5, zdj = 7.9, ztj = 8.8, dtj = 7.2 WHERE code = 'sh600519'");
    }

    // Stores a condition directly through SQL. zgkpj goes in unquoted, so it must be a number
    // literal such as 11.
    void addStoredCondition(const std::string& code, const std::string& zgkpj)
    {
        exec("INSERT INTO t_yj(code, name, zgkpj) VALUES('" + code + "', 'n', " + zgkpj + ")");
    }

    // Opens the window with this watch-list stock selected and the alert management shown
    // through its hidden menu entry.
    void openManagement(const std::string& selectedStock = "sh600519")
    {
        // The dialog and editor pointers come from the window's alert commands; the editor exists
        // with the management but is not shown yet.
        openWindow();
        selectStock(selectedStock);
        item("MainMenu1AlertSettings")->trigger();
        alerts = m_window->alertCommands();
        ASSERT_NE(alerts->managementDialog(), nullptr);
        management = alerts->managementDialog();
        editor = alerts->editor();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(management));
    }

    void selectStock(const std::string& code)
    {
        // Selects by the row id looked up in t_ss and checks that the grid took it, because adding
        // and changing bind the record to the selected stock.
        const auto id = static_cast<qint64>(queryNumber("SELECT id FROM t_ss WHERE code = '" + code + "'"));
        m_window->watchListGrid()->grid()->selectId(id);
        ASSERT_EQ(m_window->watchListGrid()->grid()->selectedId(), id);
    }

    void click(QWidget* parent, const char* name)
    {
        auto* b = parent->findChild<QAbstractButton*>(QString::fromUtf8(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QLineEdit* edit(const char* name) const
    {
        // Uses EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
        // returns a value.
        auto* e = editor->findChild<QLineEdit*>(QString::fromUtf8(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }

    void type(const char* name, const QString& text)
    {
        QLineEdit* e = edit(name);
        // Selecting everything first makes the typed text replace the content instead of being
        // inserted into it.
        e->selectAll();
        QTest::keyClicks(e, text);
    }

    QString label(const char* name) const { return editor->findChild<QLabel*>(QString::fromUtf8(name))->text(); }

    void clickRow(int tab, int row)
    {
        // Makes the tab current, so the click goes to a view that is shown.
        management->tabs()->setCurrentIndex(tab);
        QTableView* view = management->grid(tab);
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        ASSERT_TRUE(cell.isValid());
        // The box count before the click lets the wait tell a refused move, which raises a box,
        // from one not yet handled.
        const std::size_t boxes = m_boxes.size();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        // The move is done once the click has been handled: it lands, or it is refused.
        ASSERT_TRUE(WaitFor([&] {
            // Done when the list's current row has reached the clicked row or a box has appeared,
            // and both grids select that same single row.
            return (alerts->conditions()->currentRow() == row || m_boxes.size() > boxes)
                && selectedRow(0) == selectedRow(1) && selectedRow(0) == alerts->conditions()->currentRow();
        }));
    }

    int selectedRow(int tab) const
    {
        const auto rows = management->grid(tab)->selectionModel()->selectedRows();
        // Returns -1 when no row or more than one row is selected, so an assertion catches a
        // selection that is not single.
        return rows.size() == 1 ? rows.front().row() : -1;
    }

    // Every stored alert condition as text, to tell whether the table changed.
    std::string storedConditions()
    {
        // Opens its own connection to the database file, so it sees what the program stored and
        // not what it holds in memory.
        Database db = Database::open(m_dbPath);
        Statement st = db.prepare("SELECT * FROM t_yj ORDER BY id");
        std::string all;
        while (st.step()) {
            for (int c = 0; c < st.columnCount(); ++c)
                all += (st.isNull(c) ? std::string("-") : st.text(c)) + "|";
            all += "\n";
        }
        return all;
    }

    std::string storedText(const std::string& sql)
    {
        Database db = Database::open(m_dbPath);
        Statement st = db.prepare(sql);
        // Returns "-" when there is no row or the value is NULL.
        return st.step() && !st.isNull(0) ? st.text(0) : std::string("-");
    }

    AlertCommands* alerts = nullptr;
    AlertManagementDialog* management = nullptr;
    AlertConditionEditor* editor = nullptr;
};

TEST_F(AlertDialogsGuiTest, DialogsHaveTheirCaptionsSizesTabsAndColumns)
{
    openManagement();
    EXPECT_EQ(management->objectName(), "F_yj_gl");
    EXPECT_EQ(management->windowTitle(), "预警管理");
    EXPECT_EQ(management->size(), QSize(597, 511));
    EXPECT_FALSE(management->isModal());
    ASSERT_EQ(management->tabs()->count(), 2);
    EXPECT_EQ(management->tabs()->tabText(0), "预警管理");
    EXPECT_EQ(management->tabs()->tabText(1), "预警记录");
    EXPECT_EQ(management->tabs()->currentIndex(), 0);
    for (int tab = 0; tab < 2; ++tab) {
        QTableView* view = management->grid(tab);
        ASSERT_EQ(view->model()->columnCount(), 21);
        int band = 0;
        for (int c = 0; c < 21; ++c)
            band += view->columnWidth(c);
        // The 21 column widths of each grid add up to 1261 pixels.
        EXPECT_EQ(band, 1261);
        EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "code");
        EXPECT_EQ(view->model()->headerData(20, Qt::Horizontal).toString(), "dbl5");
        EXPECT_EQ(view->columnWidth(4), 98) << "dpkpjzf";
        EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
    EXPECT_EQ(editor->objectName(), "FYJ");
    EXPECT_EQ(editor->windowTitle(), "预警条件设置");
    EXPECT_EQ(editor->size(), QSize(487, 605));
    EXPECT_FALSE(editor->isVisible()) << "made with the management, shown by its commands";
}

TEST_F(AlertDialogsGuiTest, AddedRecordReachesTheTableWhenAnotherRowIsSelected)
{
    addStoredCondition("sz000001", "11");
    openManagement("sh600519");
    click(management, "cxButton3"); // 增加
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    // 增加 binds the new record to the stock selected in the watch list, sh600519.
    EXPECT_EQ(edit("code")->text(), "sh600519");
    EXPECT_FALSE(edit("name")->text().isEmpty());
    EXPECT_EQ(management->grid(0)->model()->rowCount(), 2) << "the new record shows as a last row";
    EXPECT_EQ(selectedRow(0), 1);
    EXPECT_EQ(selectedRow(1), 1);

    type("zgkpj", "9.5");
    EXPECT_EQ(queryNumber("SELECT COUNT(*) FROM t_yj"), 1) << "nothing posted while typing";
    clickRow(1, 0); // the other tab's grid: the same dataset
    // The move posts the new record with the typed 9.5 before the editor shows row 0.
    EXPECT_EQ(queryNumber("SELECT COUNT(*) FROM t_yj"), 2);
    EXPECT_EQ(storedText("SELECT code || ' ' || zgkpj FROM t_yj ORDER BY id DESC LIMIT 1"), "sh600519 9.5");
    EXPECT_EQ(selectedRow(0), 0);
    EXPECT_EQ(selectedRow(1), 0);
    EXPECT_EQ(edit("zgkpj")->text(), "11") << "the editor follows the current row";
    // No message box, so the post went through without a refusal.
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(AlertDialogsGuiTest, ChangeRebindsTheRecordToTheSelectedStockAndAddPostsIt)
{
    addStoredCondition("sz000001", "11");
    addStoredCondition("sh601318", "12");
    openManagement("sh600519");
    // Row 1 is the sh601318 record with zgkpj 12, which was added second.
    clickRow(0, 1);
    click(management, "cxButton5"); // 修改 on the second tab: the same handler
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    EXPECT_EQ(edit("code")->text(), "sh600519") << "the selected stock replaces the record's";
    EXPECT_EQ(edit("zgkpj")->text(), "12");
    type("dpkpj", "7.5");
    EXPECT_EQ(management->grid(1)->model()->index(1, AlertConditionModel::FallBelowOpen).data().toString(), "7.5")
        << "the grid shows the record being edited";

    // "增加" posts the changed record first; closing the editor then drops the empty new one.
    click(management, "cxButton4");
    EXPECT_EQ(storedText("SELECT code || ' ' || dpkpj FROM t_yj WHERE zgkpj = 12"), "sh600519 7.5");
    // Three rows: the two stored records and the empty new one.
    EXPECT_EQ(management->grid(0)->model()->rowCount(), 3);
    editor->close();
    // Closing drops the unsaved new record, so only the stored rows remain.
    EXPECT_EQ(management->grid(0)->model()->rowCount(), 2);
    EXPECT_EQ(queryNumber("SELECT COUNT(*) FROM t_yj"), 2);
    EXPECT_EQ(selectedRow(0), 1) << "back on the record current before";
}

TEST_F(AlertDialogsGuiTest, DeleteRemovesTheSelectedRowAtOnceOnBothTabs)
{
    addStoredCondition("sz000001", "11");
    addStoredCondition("sh601318", "12");
    addStoredCondition("sz000858", "13");
    openManagement();
    clickRow(1, 1);
    EXPECT_EQ(selectedRow(0), 1) << "one selection for both tabs";
    click(management, "cxButton2"); // 删除 on the first tab
    EXPECT_TRUE(m_boxes.empty()) << "no question";
    // The values read back as 11.0 and 13.0, so the middle record is gone.
    EXPECT_EQ(storedText("SELECT group_concat(zgkpj, ',') FROM (SELECT zgkpj FROM t_yj ORDER BY id)"), "11.0,13.0");
    for (int tab = 0; tab < 2; ++tab) {
        EXPECT_EQ(management->grid(tab)->model()->rowCount(), 2);
        EXPECT_EQ(selectedRow(tab), 1) << "the next row becomes current";
    }
}

TEST_F(AlertDialogsGuiTest, EmptyListRefusesDeleteAndChangeStartsANewRecord)
{
    openManagement();
    // With no rows, this button raises one critical box with the nothing-to-delete text.
    click(management, "cxButton6");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].kind, MessageBox::Kind::Critical);
    EXPECT_EQ(m_boxes[0].text, "没有可删除的记录");

    click(management, "cxButton1"); // 修改 with no rows: as 增加
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    EXPECT_EQ(alerts->conditions()->list().state(), AlertRecordState::Append);
    EXPECT_EQ(edit("code")->text(), "sh600519");
    // The new record shows as a row only while the editor is open; closing drops it and stores
    // nothing.
    EXPECT_EQ(management->grid(0)->model()->rowCount(), 1);
    editor->close();
    EXPECT_EQ(management->grid(0)->model()->rowCount(), 0);
    EXPECT_EQ(queryNumber("SELECT COUNT(*) FROM t_yj"), 0);
}

TEST_F(AlertDialogsGuiTest, SuggestionFillsTheBoundEditsAndClosingLeavesTheTableUnchanged)
{
    addStoredCondition("sz000001", "11");
    openManagement("sh600519");
    // The whole table as text, taken before and compared after, so any stored change would show.
    const std::string before = storedConditions();
    item("N25Edit")->trigger(); // "修改" under the hidden "预警维护"
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    type("mcj", "12");
    click(editor, "SpeedButton3"); // 智能推荐
    // Expected from the fixture figures (open 8, change 1.23, cost 10.5, low 7.9, limit up 8.8,
    // limit down 7.2) and the typed mcj 12.
    const struct {
        const char* edit;
        const char* value;
    } expected[] = {
        { "zgkpj", "8.24" },
        { "zgkpjzf", "2.23" },
        { "dpkpjzf", "0.23" },
        { "zgcbj", "10.81" },
        { "dpcbj", "10.29" },
        { "zjzdj", "8.05" },
        { "zjzgj", "8.95" },
        { "zjzgjLimitUp", "8.95" },
        { "dtjce", "7.35" },
        { "mcjce", "12.15" },
        { "mrjce", "0" },
    };
    for (const auto& e : expected)
        EXPECT_EQ(edit(e.edit)->text(), e.value) << e.edit;
    EXPECT_EQ(storedConditions(), before) << "nothing posted yet";

    // Rows 6 and 7 on the left are one column.
    type("zjzgjLimitUp", "1.5");
    EXPECT_EQ(edit("zjzgj")->text(), "1.5");

    editor->close();
    // Closing after the suggestion drops every suggested value, and the list returns to Browse on
    // the stored record.
    EXPECT_EQ(storedConditions(), before);
    EXPECT_EQ(alerts->conditions()->list().state(), AlertRecordState::Browse);
    EXPECT_EQ(management->grid(0)->model()->index(0, AlertConditionModel::RiseAboveOpen).data().toString(), "11");
    EXPECT_EQ(edit("code")->text(), "sz000001") << "the stored record again";
}

TEST_F(AlertDialogsGuiTest, RefusedValueKeepsTheRecordInEditWithWhatWasTyped)
{
    addStoredCondition("sz000001", "11");
    addStoredCondition("sh601318", "12");
    openManagement();
    const std::string before = storedConditions();
    click(management, "cxButton1");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    // Non-numeric text makes the post that the next move triggers fail.
    type("zgkpj", "abc");
    // clickRow returns once the box appears, because the current row never reaches 1.
    clickRow(0, 1);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].kind, MessageBox::Kind::Critical);
    EXPECT_EQ(m_boxes[0].text, "涨过开盘价不是数字");
    EXPECT_EQ(alerts->conditions()->list().state(), AlertRecordState::Edit);
    EXPECT_EQ(edit("zgkpj")->text(), "abc");
    EXPECT_EQ(selectedRow(0), 0) << "the selection stays on the refused record";
    EXPECT_EQ(selectedRow(1), 0);
    EXPECT_EQ(storedConditions(), before);

    // Mended, the move goes through.
    type("zgkpj", "10.5");
    clickRow(0, 1);
    // Still the one earlier box, so the mended move raised no new refusal.
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(storedText("SELECT zgkpj FROM t_yj ORDER BY id LIMIT 1"), "10.5");
    EXPECT_EQ(selectedRow(0), 1);
}

TEST_F(AlertDialogsGuiTest, ShowingAgainWhileOpenKeepsTheRecordAsItIs)
{
    openManagement("sh600519");
    click(management, "cxButton3");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    type("zgkpj", "9");
    // Another stock, another "增加": the first record is posted, the new one gets no stock
    // because the editor is already open.
    selectStock("sz000001");
    click(management, "cxButton3");
    // The first record, posted by the second 增加, is the only stored row; 9 reads back as 9.0.
    EXPECT_EQ(storedText("SELECT code || ' ' || zgkpj FROM t_yj"), "sh600519 9.0");
    EXPECT_EQ(edit("code")->text(), "");
    EXPECT_EQ(label("Label58"), "10.5") << "the panel of the first showing";
}

TEST_F(AlertDialogsGuiTest, RefreshFillsThePanelFromTheQuoteServiceOffTheGuiThread)
{
    openManagement("sh600519");
    click(management, "cxButton3");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    EXPECT_EQ(label("Label58"), "10.5");
    EXPECT_EQ(label("Label61"), "10.29");
    EXPECT_EQ(label("Label63"), "10.81");
    EXPECT_EQ(label("Label42"), "") << "振幅 is never filled";
    EXPECT_EQ(label("Label59"), "") << "保本价 is never filled";
    EXPECT_EQ(label("Label21"), "") << "the row was never refreshed";

    // Counts quoteRefreshed, so the wait can tell when the answer has arrived.
    QSignalSpy refreshed(editor, &AlertConditionEditor::quoteRefreshed);
    click(editor, "SpeedButton2"); // 刷新
    EXPECT_TRUE(editor->isRefreshing()) << "the call returns before the answer";
    // Waits for the single signal and for the editor to leave its refreshing state before reading
    // the labels.
    ASSERT_TRUE(WaitFor([&] { return refreshed.count() == 1 && !editor->isRefreshing(); }));
    // Label21 was empty before the refresh, so a positive number shows that the answer was
    // written.
    EXPECT_GT(label("Label21").toDouble(), 0.0);
    EXPECT_TRUE(label("Label23").endsWith('%'));
    EXPECT_TRUE(label("Label50").endsWith('%'));
    EXPECT_EQ(label("Label58"), "10.5") << "the cost labels keep the showing's values";
}

TEST_F(AlertDialogsGuiTest, ModelPassesTheItemModelTesterThroughEveryOperation)
{
    addStoredCondition("sz000001", "11");
    addStoredCondition("sh601318", "12");
    // The model works on its own connection to the file, outside the window, so the tester sees
    // every signal the model emits.
    Database db = Database::open(m_dbPath);
    AlertConditionModel model(db);
    // Fatal mode stops the test at the first inconsistency the tester finds in the model's signals
    // or data.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(model.append().isEmpty());
    model.setValue("zgkpj", QStringLiteral("9"));
    model.setValue("tf", QStringLiteral("1"));
    // The new record is row 2, after the two stored ones, and tf set to 1 shows as a checked box.
    EXPECT_EQ(model.index(2, AlertConditionModel::Enabled).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Selecting row 0 posts the new record, hence three rows.
    EXPECT_TRUE(model.selectRow(0).isEmpty());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(model.edit().isEmpty());
    model.setValue("zgkpj", QStringLiteral("x"));
    // The refused post on the move returns a non-empty error; cancel then restores the stored
    // values.
    EXPECT_FALSE(model.selectRow(1).isEmpty());
    model.cancel();
    // Row 0 stayed current through the refused move, and deleting it leaves two rows.
    EXPECT_TRUE(model.deleteCurrent().isEmpty());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(model.append().isEmpty());
    EXPECT_TRUE(model.deleteCurrent().isEmpty()) << "a new record is only dropped";
    EXPECT_EQ(model.rowCount(), 2);
}

} // namespace
} // namespace tolvanik::test
