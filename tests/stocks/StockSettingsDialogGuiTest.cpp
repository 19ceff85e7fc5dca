// The settings dialog "设置" and the watch-list commands of the main window, driven by their
// designer names against the simulated market: adding, editing, the percentage pickers, removing,
// emptying and the grid's check boxes, each written to the store and shown at once.

#include "support/GuiMainWindowFixture.h"

#include "alerts/AlertPrices.h"
#include "app/StockSearchPanel.h"
#include "app/WatchListCommands.h"
#include "app/WatchListGrid.h"
#include "stocks/WatchListEditing.h"
#include "stocks/gui/ShortSettingsForm.h"
#include "stocks/gui/StockSettingsDialog.h"
#include "store/gui/DatasetModel.h"
#include "widgets/DataGrid.h"
#include "widgets/PickerComboBox.h"
#include "widgets/TextSpinBox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace tolvanik::test {
namespace {

// Fixture for the dialog tests. Each helper reaches widgets by their designer object names, and
// the tests read every message box shown from m_boxes to count them and check their kind and text.
class StockSettingsDialogGuiTest : public GuiMainWindowFixture {
protected:
    // Looks the dialog up under the main window on every call. It is therefore null until the
    // first command creates it, and afterwards it stays the same object, as the layout test
    // checks.
    StockSettingsDialog* dialog() const { return m_window->findChild<StockSettingsDialog*>("Fgf"); }

    // Any widget type can be asked for, and QLineEdit is the default because most fields read are
    // text edits. A missing dialog or widget is recorded as a failure naming the widget, and null
    // is returned.
    template <typename W = QLineEdit> W* field(const char* name) const
    {
        W* w = dialog() ? dialog()->findChild<W*>(name) : nullptr;
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString label(const char* name) const { return field<QLabel>(name)->text(); }
    // The text is converted from UTF-8, so Chinese or quoted text reaches the edit unchanged.
    void type(const char* name, const char* text) const { field(name)->setText(QString::fromUtf8(text)); }
    // The values are checked and written only when 确定 is clicked. When a value is refused, the
    // dialog stays open.
    void pressConfirm() const { field<QPushButton>("BitBtn2")->click(); }

    // Picks an entry of a percentage picker the way a user does: open the list, choose, close.
    void pick(const char* picker, const char* text) const
    {
        PickerComboBox* p = field<PickerComboBox>(picker);
        // The price is computed only when the list closes, and setting the text alone computes
        // nothing, as the percentage test checks. So the popup must be shown before the text is
        // set and hidden after it.
        p->showPopup();
        p->setEditText(QString::fromUtf8(text));
        p->hidePopup();
    }

    void selectWatchListRow(const char* code) const
    {
        // Finds the row by the watch-list model's code column and selects the same row number in
        // the grid's view, so it relies on the view showing rows in the model's order. An unknown
        // code only records a failure and selects nothing.
        DatasetModel* list = m_data->watchList();
        for (int r = 0; r < list->rowCount(); ++r) {
            if (list->value(r, "code").toString() == QString::fromUtf8(code)) {
                m_window->watchListGrid()->grid()->view()->selectRow(r);
                return;
            }
        }
        ADD_FAILURE() << code << " is not in the grid";
    }

    // Narrows the master list to one stock and selects it.
    void selectMasterStock(const char* code) const
    {
        // The search must leave exactly one row. The assertion returns only from this helper, so a
        // wider search fails the test while the caller goes on.
        m_window->showSearchPanel();
        m_window->searchPanel()->search(QString::fromUtf8(code));
        QTableView* view = m_window->searchPanel()->grid()->view();
        ASSERT_EQ(view->model()->rowCount(), 1) << code;
        view->selectRow(0);
    }

    void doubleClickMasterStock(const char* code) const
    {
        // Reuses the one-row search, so all three mouse events land on the centre of row 0's first
        // cell.
        selectMasterStock(code);
        QTableView* view = m_window->searchPanel()->grid()->view();
        // The first click of the pair presses the row, as a user's does.
        const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    double number(const std::string& sql) { return queryNumber(sql); }
    // The default condition "1" is true for every row in SQL, so rowsOf(table) counts the whole
    // table. The parts are joined as plain text, so callers quote codes themselves, as in
    // "code='sz000001'".
    int rowsOf(const std::string& table, const std::string& where = "1")
    {
        return static_cast<int>(number("SELECT COUNT(*) FROM " + table + " WHERE " + where));
    }

    // Every row of the tables a command could touch, as text.
    std::string tables()
    {
        // Opens its own connection to the test's database file. Each table's name is followed by
        // its rows, one per line in id order, with every cell followed by '|'. Two dumps are
        // therefore equal only if no row was added or removed and no cell's text changed.
        Database db = Database::open(m_dbPath);
        std::string all;
        for (const char* table : { "t_ss", "t_ls_k", "t_cj_mx", "t_k", "t_yj" }) {
            Statement st = db.prepare(std::string("SELECT * FROM ") + table + " ORDER BY id");
            all += table;
            while (st.step()) {
                all += '\n';
                for (int c = 0; c < st.columnCount(); ++c)
                    all += st.text(c) + '|';
            }
            all += '\n';
        }
        return all;
    }

    // Daily history of a listed and of an unlisted stock, and the rows removal must leave.
    void addHistoryRows()
    {
        // The watch list starts with sz000001, sh600519, sh601318 and sz000858, so sh600000's
        // t_ls_k row is the history of an unlisted stock: removal keeps it and emptying deletes
        // it.
        exec("INSERT INTO t_ls_k(code, ddate, spj) VALUES('sz000001', '2024-01-02', 9), "
             "('sz000001', '2024-01-03', 9.1), ('sh600519', '2024-01-02', 1700), ('sh600000', '2024-01-02', 7)");
        // The t_cj_mx, t_k and t_yj rows all belong to sz000001. This lets the removal and
        // emptying tests check that these tables survive while its t_ls_k rows go.
        exec("INSERT INTO t_cj_mx(code, ddate, cjj) VALUES('sz000001', '2024-01-03', 9.1)");
        exec("INSERT INTO t_k(code, k5) VALUES('sz000001', 9.05)");
        exec("INSERT INTO t_yj(code, zgkpj) VALUES('sz000001', 9.3)");
    }

    void answerEveryQuestion(QMessageBox::StandardButton answer)
    {
        // Replaces the message-box hook: every box is recorded in m_boxes and answered with the
        // given button. Tests that do not call this still find their boxes in m_boxes, and as the
        // removal tests show, the deletions they ask about go ahead.
        MessageBox::setHook([this, answer](const MessageBox::Shown& shown) {
            m_boxes.push_back(shown);
            return answer;
        });
    }

    // Scans the code column. It is used both for the watch list and for the monitored-stocks
    // model, and each of them must follow a store change at once.
    bool gridShows(DatasetModel* data, const char* code) const
    {
        for (int r = 0; r < data->rowCount(); ++r) {
            if (data->value(r, "code").toString() == QString::fromUtf8(code))
                return true;
        }
        return false;
    }
};

TEST_F(StockSettingsDialogGuiTest, LaidOutAsTheFormAndMadeOnce)
{
    openWindow();
    // The dialog is made on first use, not together with the window.
    EXPECT_EQ(dialog(), nullptr);
    selectWatchListRow("sz000001");
    item("N6")->trigger();
    StockSettingsDialog* first = dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "设置");
    EXPECT_EQ(first->size(), QSize(390, 519));
    EXPECT_EQ(field<QFrame>("Panel1")->geometry(), QRect(0, 0, 390, 164));
    EXPECT_EQ(field<QGroupBox>("cxGroupBox1")->title(), "高级设置");
    EXPECT_EQ(field<QGroupBox>("cxGroupBox1")->height(), 290);
    EXPECT_EQ(field<QFrame>("Panel3")->height(), 62);
    QPushButton* confirm = field<QPushButton>("BitBtn2");
    EXPECT_EQ(confirm->text(), "确定");
    EXPECT_EQ(confirm->size(), QSize(128, 42));
    // With width 128, QRect::center gives (left + right) / 2, where right = left + 127. A left
    // edge of 131 gives (131 + 258) / 2 = 194, which is 390 / 2 - 1, so the button is centred in
    // the 390-wide dialog.
    EXPECT_EQ(confirm->geometry().center().x(), 390 / 2 - 1);
    EXPECT_EQ(field<QToolButton>("SpeedButton1")->text(), "移出自选");
    EXPECT_EQ(field<QLabel>("cxLabel4")->width(), 185);
    EXPECT_EQ(field<QLabel>("cxLabel4")->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(field<QLabel>("cxLabel17")->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(field<QLabel>("cxLabel15")->palette().color(QPalette::WindowText), QColor(Qt::blue));

    struct PickerCase {
        const char* name;
        int last;
    };
    // cxComboBox3 and cxComboBox4 list 0 to 10 and the other two list 0 to 30. Each therefore has
    // last + 1 entries, begins with "0" and starts showing "0".
    for (const PickerCase& p : { PickerCase { "cxComboBox3", 10 }, PickerCase { "cxComboBox4", 10 },
             PickerCase { "cxComboBox1", 30 }, PickerCase { "cxComboBox2", 30 } }) {
        PickerComboBox* box = field<PickerComboBox>(p.name);
        ASSERT_EQ(box->count(), p.last + 1) << p.name;
        EXPECT_EQ(box->itemText(0), "0");
        EXPECT_EQ(box->itemText(p.last), QString::number(p.last));
        EXPECT_EQ(box->currentText(), "0");
        EXPECT_TRUE(box->isVisible());
    }
    EXPECT_EQ(field<PickerComboBox>("cxComboBox3")->maxVisibleItems(), 10);
    for (const char* name : { "cxCheckBox1", "cxCheckBox2", "cxCheckBox3", "cxCheckBox4" })
        EXPECT_TRUE(field<QCheckBox>(name)->isVisible()) << name;
    // These widgets belong to the form but are hidden. They are still looked up through field, so
    // each one must exist.
    for (const char* name : { "cxButton1", "cxDateEdit1", "cxDateEdit2", "SpeedButton2", "SpeedButton5", "cxSpinEdit1",
             "cxSpinEdit2", "cxLabel13" })
        EXPECT_FALSE(field<QWidget>(name)->isVisible()) << name;

    // Opened again while open: brought to the front, not reloaded; after closing: the same window.
    type("cxTextEdit1", "55");
    selectWatchListRow("sh600519");
    item("N6")->trigger();
    // The text typed before the second trigger is still there, so the second command only raised
    // the open dialog and did not load sh600519's values.
    EXPECT_EQ(field<QLineEdit>("cxTextEdit1")->text(), "55");
    first->close();
    // After closing, the command reuses the same object but loads the row selected now, shown as
    // "[code]name".
    item("N6")->trigger();
    EXPECT_EQ(dialog(), first);
    EXPECT_EQ(label("cxLabel4"), "[sh600519]贵州茅台");
}

TEST_F(StockSettingsDialogGuiTest, DoubleClickAddsTheStockWithItsValuesAndItsOwnQuote)
{
    openWindow();
    // Delaying the simulated quote keeps the dialog at an open of 0 long enough to check it.
    // Before the add, the monitoring cycle is off.
    m_market->setFault(sim::Fault::Delay);
    ASSERT_FALSE(m_window->monitoringCycle()->isEnabled());
    doubleClickMasterStock("sh600000");
    StockSettingsDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    // Opening the dialog from the master list switches the monitoring cycle on.
    EXPECT_TRUE(m_window->monitoringCycle()->isEnabled());
    EXPECT_EQ(label("cxLabel4"), "浦发银行");
    // Until the quote arrives the open is 0, and so is every price picked from it.
    EXPECT_EQ(label("cxLabel17"), "0");
    EXPECT_EQ(label("cxLabel15"), "0");
    for (const char* name : { "cxTextEdit1", "cxTextEdit2", "cxTextEdit3", "cxTextEdit4" })
        EXPECT_EQ(field(name)->text(), "0") << name;
    EXPECT_EQ(field<TextSpinBox>("cxSpinEdit3")->text(), "0");
    // 5% of an open of 0 is still 0, so the rise edit stays "0".
    pick("cxComboBox3", "5");
    EXPECT_EQ(field("cxTextEdit3")->text(), "0");

    QSignalSpy quote(d, &StockSettingsDialog::quoteShown);
    // quoteShown marks the arrival of the dialog's own quote. From then on openPrice and cxLabel17
    // agree and are above 0.
    ASSERT_TRUE(WaitFor([&] { return quote.count() > 0; }));
    const double open = label("cxLabel17").toDouble();
    EXPECT_GT(open, 0);
    EXPECT_EQ(d->openPrice(), open);
    EXPECT_NE(label("cxLabel15"), "0");

    type("cxTextEdit1", "10.5");
    type("cxTextEdit2", "1000");
    pick("cxComboBox3", "5");
    pick("cxComboBox4", "5");
    field<TextSpinBox>("cxSpinEdit3")->setText("2.5");
    // The rise price is whatever PercentageToPrice gives for 5% up from the shown open, and that
    // same text is what jg stores.
    const std::string rise = field("cxTextEdit3")->text().toStdString();
    EXPECT_EQ(rise, PercentageToPrice(open, "5", AlertSide::Rise).text);
    pressConfirm();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(number("SELECT cbj FROM t_ss WHERE code='sh600000'"), 10.5);
    EXPECT_EQ(number("SELECT cygf FROM t_ss WHERE code='sh600000'"), 1000);
    EXPECT_EQ(number("SELECT jg FROM t_ss WHERE code='sh600000'"), std::stod(rise));
    // The fall picked as 5% lies below the open.
    EXPECT_LT(number("SELECT dp FROM t_ss WHERE code='sh600000'"), open);
    EXPECT_EQ(number("SELECT hsl FROM t_ss WHERE code='sh600000'"), 2.5);
    EXPECT_TRUE(gridShows(m_data->watchList(), "sh600000"));
    EXPECT_TRUE(gridShows(m_data->monitoredStocks(), "sh600000"));

    // The same stock again: "已添加", no dialog.
    doubleClickMasterStock("sh600000");
    // The second double-click shows only an information box: no dialog opens and the code still
    // has a single t_ss row.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].kind, MessageBox::Kind::Information);
    EXPECT_EQ(m_boxes[0].text, "已添加");
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(rowsOf("t_ss", "code='sh600000'"), 1);
}

TEST_F(StockSettingsDialogGuiTest, EditChangesTheSelectedStockAndSwitchesMonitoringOn)
{
    openWindow();
    selectWatchListRow("sz000001");
    item("N6")->trigger();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(m_window->monitoringCycle()->isEnabled());
    // Opened on a watch-list row, the dialog is in Edit mode and loads that row's stored cost,
    // shares and turnover.
    EXPECT_EQ(dialog()->mode(), StockSettingsDialog::Mode::Edit);
    EXPECT_EQ(label("cxLabel4"), "[sz000001]平安银行");
    EXPECT_EQ(field("cxTextEdit1")->text(), "10");
    EXPECT_EQ(field("cxTextEdit2")->text(), "200");
    EXPECT_EQ(field<TextSpinBox>("cxSpinEdit3")->text(), "1");
    type("cxTextEdit1", "12.5");
    type("cxTextEdit3", "11");
    // An emptied fall price is accepted.
    type("cxTextEdit4", "");
    pressConfirm();
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(number("SELECT cbj FROM t_ss WHERE code='sz000001'"), 12.5);
    EXPECT_EQ(number("SELECT cygf FROM t_ss WHERE code='sz000001'"), 200);
    EXPECT_EQ(number("SELECT jg FROM t_ss WHERE code='sz000001'"), 11);
    EXPECT_EQ(number("SELECT dp FROM t_ss WHERE code='sz000001'"), 0); // empty counts as 0
    // The grid's model row, found by the stored id, already shows the new cost without the test
    // reloading anything.
    const int row
        = m_data->watchList()->rowOfId(static_cast<qint64>(number("SELECT id FROM t_ss WHERE code='sz000001'")));
    EXPECT_EQ(m_data->watchList()->value(row, "cbj").toDouble(), 12.5);
    // The other three rows' costs still sum to 30, so only the edited row changed.
    EXPECT_EQ(number("SELECT SUM(cbj) FROM t_ss WHERE code <> 'sz000001'"), 30);
}

// One row of the picker table: the kpj written for sz000001, the percentage chosen in both
// pickers, and the rise and fall texts expected.
struct PercentCase {
    const char* open; // kpj of the row edited
    const char* picked;
    const char* rise; // what the rise edit then holds
    const char* fall;
};

TEST_F(StockSettingsDialogGuiTest, PercentagePickersFillThePricesFromTheShownStocksOpen)
{
    exec("UPDATE t_ss SET \"check\" = 0"); // no tick rewrites the open meanwhile
    openWindow();
    // Rise is open × (1 + p/100) and fall is open × (1 − p/100). For example, 20 with 5 gives 21
    // and 19, and 10.50 with 3 gives 10.815 and 10.185. An open of 0 or NULL gives 0, and a pick
    // of 0 leaves both prices at the open.
    const PercentCase cases[] = {
        { "20", "5", "21", "19" },
        { "10.50", "3", "10.815", "10.185" },
        { "0", "5", "0", "0" },
        { "NULL", "5", "0", "0" },
        { "20", "0", "20", "20" },
    };
    for (const PercentCase& c : cases) {
        exec(std::string("UPDATE t_ss SET kpj = ") + c.open + " WHERE code = 'sz000001'");
        // Every other row gets an open of 99, so a price computed from the wrong row would show up
        // as a different number.
        exec("UPDATE t_ss SET kpj = 99 WHERE code <> 'sz000001'");
        selectWatchListRow("sz000001");
        item("N6")->trigger();
        // Another row selected afterwards changes nothing: the open is the shown stock's.
        selectWatchListRow("sh600519");
        // Marking both prices with "keep" shows whether a step rewrote them.
        type("cxTextEdit3", "keep");
        type("cxTextEdit4", "keep");
        field<PickerComboBox>("cxComboBox3")->setEditText(QString::fromUtf8(c.picked));
        EXPECT_EQ(field("cxTextEdit3")->text(), "keep") << "typing alone computes nothing";
        pick("cxComboBox3", c.picked);
        pick("cxComboBox4", c.picked);
        EXPECT_EQ(field("cxTextEdit3")->text(), QString::fromUtf8(c.rise)) << c.open << " " << c.picked;
        EXPECT_EQ(field("cxTextEdit4")->text(), QString::fromUtf8(c.fall)) << c.open << " " << c.picked;
        // Closing between cases lets the next trigger load the kpj just written.
        dialog()->close();
    }
    EXPECT_TRUE(m_boxes.empty());

    // A picker text that is not a whole number: a message, the price keeps its text.
    item("N6")->trigger();
    type("cxTextEdit3", "12");
    // A pick that is not a whole number raises one critical box, and the rise edit keeps the 12
    // typed before.
    pick("cxComboBox3", "5x");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].kind, MessageBox::Kind::Critical);
    EXPECT_EQ(field("cxTextEdit3")->text(), "12");
    // Closing the dialog with the list shut is no pick.
    dialog()->close();
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(StockSettingsDialogGuiTest, AddModeIgnoresTheSelectedWatchListRowsOpen)
{
    // Every watch-list row gets an open of 20, so a rise of 21 would mean the selected watch-list
    // row's open had been used.
    exec("UPDATE t_ss SET \"check\" = 0, kpj = 20");
    openWindow();
    m_market->setFault(sim::Fault::Delay);
    selectWatchListRow("sz000001");
    selectMasterStock("sh600000");
    // This command opens the dialog in Add mode on the selected master-list stock, whatever
    // watch-list row is selected.
    item("N21")->trigger();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->mode(), StockSettingsDialog::Mode::Add);
    pick("cxComboBox3", "5");
    // Before the delayed quote arrives, the Add dialog's open is 0, so the 5% rise is 0.
    EXPECT_EQ(field("cxTextEdit3")->text(), "0");
    QSignalSpy quote(dialog(), &StockSettingsDialog::quoteShown);
    ASSERT_TRUE(WaitFor([&] { return quote.count() > 0; }));
    pick("cxComboBox3", "5");
    EXPECT_EQ(field("cxTextEdit3")->text().toStdString(),
        PercentageToPrice(dialog()->openPrice(), "5", AlertSide::Rise).text);
    EXPECT_NE(field("cxTextEdit3")->text(), "21");
}

TEST_F(StockSettingsDialogGuiTest, AddModeWithoutAQuoteWorksFromAnOpenOfZero)
{
    openWindow();
    // A server error still ends in quoteShown, with both price labels left at 0. The stock can
    // still be added, and a 5% fall from 0 is stored as 0.
    m_market->setFault(sim::Fault::Http500);
    selectMasterStock("sh600000");
    item("N21")->trigger();
    QSignalSpy quote(dialog(), &StockSettingsDialog::quoteShown);
    ASSERT_TRUE(WaitFor([&] { return quote.count() > 0; }));
    EXPECT_EQ(label("cxLabel17"), "0");
    EXPECT_EQ(label("cxLabel15"), "0");
    pick("cxComboBox4", "5");
    EXPECT_EQ(field("cxTextEdit4")->text(), "0");
    type("cxTextEdit1", "9");
    pressConfirm();
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(rowsOf("t_ss", "code='sh600000' AND cbj=9 AND dp=0"), 1);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(StockSettingsDialogGuiTest, TheStockShownIsTheStockWritten)
{
    openWindow();
    // Edit: another watch-list row selected while the dialog is open.
    selectWatchListRow("sz000001");
    item("N6")->trigger();
    // Selecting another row after opening does not change the stock the dialog works on.
    // Confirming writes sz000001, and sh600519 keeps its cost of 10.
    selectWatchListRow("sh600519");
    type("cxTextEdit1", "77");
    pressConfirm();
    EXPECT_EQ(number("SELECT cbj FROM t_ss WHERE code='sz000001'"), 77);
    EXPECT_EQ(number("SELECT cbj FROM t_ss WHERE code='sh600519'"), 10);

    // Add: another master-list stock selected while the dialog is open.
    selectMasterStock("sh600000");
    item("N21")->trigger();
    // The same holds for Add: the stock the dialog opened on, sh600000, is the one added, and
    // sz000002 is not.
    selectMasterStock("sz000002");
    type("cxTextEdit1", "8");
    pressConfirm();
    EXPECT_EQ(rowsOf("t_ss", "code='sh600000' AND cbj=8"), 1);
    EXPECT_EQ(rowsOf("t_ss", "code='sz000002'"), 0);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(StockSettingsDialogGuiTest, ConfirmingWritesNothingWhenTheListChangedMeanwhile)
{
    openWindow();
    // Edit of a stock removed meanwhile: said, nothing written, the dialog stays.
    selectWatchListRow("sz000001");
    item("N6")->trigger();
    // The row is deleted directly in the store, behind the dialog. Confirming then reports
    // kNotListedMessage, writes no cost of 77 and leaves three rows.
    exec("DELETE FROM t_ss WHERE code = 'sz000001'");
    type("cxTextEdit1", "77");
    pressConfirm();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QString::fromUtf8(kNotListedMessage));
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_EQ(rowsOf("t_ss", "cbj = 77"), 0);
    EXPECT_EQ(rowsOf("t_ss"), 3);
    dialog()->close();

    // Add of a stock that reached the list meanwhile: "已添加", no second row.
    m_boxes.clear();
    selectMasterStock("sh600000");
    item("N21")->trigger();
    {
        Database db = Database::open(m_dbPath);
        // Puts the stock on the list through a separate connection after the dialog opened. The
        // block ends that connection before confirming.
        AddToWatchList(db, "sh600000", {});
    }
    // Confirming finds the row already there, refuses with 已添加 and keeps the dialog open.
    pressConfirm();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "已添加");
    EXPECT_EQ(rowsOf("t_ss", "code='sh600000'"), 1);
    EXPECT_TRUE(dialog()->isVisible());
}

// A field, the text typed into it, and the critical message that text must raise.
struct RefusedCase {
    const char* field;
    const char* typed;
    const char* message;
};

TEST_F(StockSettingsDialogGuiTest, RefusedValueKeepsTheDialogOpenWithWhatWasTyped)
{
    openWindow();
    // The third text carries a quote and SQL, and it is refused only as not a number, the same as
    // the others.
    const RefusedCase cases[] = {
        { "cxTextEdit1", "abc", "成本价不是数字" },
        { "cxTextEdit2", "1'0", "持有股份不是数字" },
        { "cxTextEdit4", "9.8'); DELETE FROM t_ss; --", "跌破不是数字" },
    };
    selectWatchListRow("sz000001");
    item("N6")->trigger();
    for (const RefusedCase& c : cases) {
        m_boxes.clear();
        // Each round first resets the three edits to valid values, so only the field under test
        // can be refused.
        type("cxTextEdit1", "10");
        type("cxTextEdit2", "200");
        type("cxTextEdit4", "0");
        type(c.field, c.typed);
        pressConfirm();
        ASSERT_EQ(m_boxes.size(), 1u) << c.typed;
        EXPECT_EQ(m_boxes[0].kind, MessageBox::Kind::Critical);
        EXPECT_EQ(m_boxes[0].text, QString::fromUtf8(c.message));
        EXPECT_TRUE(dialog()->isVisible());
        EXPECT_EQ(field(c.field)->text(), QString::fromUtf8(c.typed));
        EXPECT_TRUE(field<QPushButton>("BitBtn2")->isEnabled());
    }
    // A refused turnover, then the values corrected and confirmed again.
    m_boxes.clear();
    type("cxTextEdit4", "0");
    // The turnover spin box also takes free text. "x" is refused with its own message before the
    // corrected "3" is written.
    field<TextSpinBox>("cxSpinEdit3")->setText("x");
    pressConfirm();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "换手率不是数字");
    field<TextSpinBox>("cxSpinEdit3")->setText("3");
    pressConfirm();
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(number("SELECT hsl FROM t_ss WHERE code='sz000001'"), 3);
}

TEST_F(StockSettingsDialogGuiTest, NoToEveryQuestionChangesNothing)
{
    exec("UPDATE t_ss SET \"check\" = 0"); // no tick writes while the dialog is open
    addHistoryRows();
    openWindow();
    answerEveryQuestion(QMessageBox::No);
    // A dump of every affected table before any command, compared after all five questions have
    // been answered No.
    const std::string before = tables();
    selectWatchListRow("sz000001");
    // Each of these three commands asks once. The dialog's remove button and the short form's
    // remove button then ask the fourth and fifth questions.
    for (const char* command : { "N7", "N30", "N40" })
        item(command)->trigger();
    item("N6")->trigger();
    field<QToolButton>("SpeedButton1")->click();
    // After Button5 is clicked, the form named Fgf_set is found under the window and its own
    // remove button is clicked.
    m_window->findChild<QPushButton*>("Button5")->click();
    m_window->findChild<ShortSettingsForm*>("Fgf_set")->findChild<QToolButton*>("SpeedButton1")->click();
    ASSERT_EQ(m_boxes.size(), 5u);
    for (const MessageBox::Shown& box : m_boxes) {
        EXPECT_EQ(box.kind, MessageBox::Kind::Question);
        EXPECT_EQ(box.title, "确认信息");
    }
    EXPECT_EQ(m_boxes[0].text, "您真的要删除该记录吗？");
    EXPECT_EQ(m_boxes[1].text, "您真的要删除该记录吗？");
    EXPECT_EQ(m_boxes[2].text, "您真的要清空所有自选股吗？");
    EXPECT_EQ(m_boxes[3].text, "您真的要删除该记录吗？");
    EXPECT_EQ(tables(), before);
    // All four watch-list rows are still in the grid's model.
    EXPECT_EQ(m_data->watchList()->rowCount(), 4);
}

TEST_F(StockSettingsDialogGuiTest, RemovingTakesTheDailyHistoryAndKeepsTheOtherRecords)
{
    addHistoryRows();
    openWindow();
    struct Way {
        const char* name;
        std::function<void()> remove;
    };
    // Each way removes one of the four listed stocks, in the order given by codes, and its
    // question gets the default answer.
    const Way ways[] = {
        { "N7", [this] { item("N7")->trigger(); } },
        { "N30", [this] { item("N30")->trigger(); } },
        { "dialog",
            [this] {
                item("N6")->trigger();
                field<QToolButton>("SpeedButton1")->click();
            } },
        { "short form",
            [this] {
                m_window->findChild<QPushButton*>("Button5")->click();
                m_window->findChild<ShortSettingsForm*>("Fgf_set")->findChild<QToolButton*>("SpeedButton1")->click();
            } },
    };
    const char* codes[] = { "sz000001", "sh600519", "sh601318", "sz000858" };
    int left = 4;
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        m_boxes.clear();
        const std::string code = codes[i];
        selectWatchListRow(codes[i]);
        ways[i].remove();
        // left counts the rows that must remain: 3, 2, 1, then 0.
        --left;
        ASSERT_EQ(m_boxes.size(), 1u) << ways[i].name;
        EXPECT_EQ(m_boxes[0].text, "您真的要删除该记录吗？");
        EXPECT_EQ(rowsOf("t_ss", "code='" + code + "'"), 0) << ways[i].name;
        EXPECT_EQ(rowsOf("t_ss"), left);
        EXPECT_EQ(rowsOf("t_ls_k", "code='" + code + "'"), 0);
        EXPECT_FALSE(gridShows(m_data->watchList(), codes[i])) << ways[i].name;
        EXPECT_FALSE(gridShows(m_data->monitoredStocks(), codes[i])) << ways[i].name;
    }
    // The dialog stays open on the removed stock's values.
    EXPECT_TRUE(dialog()->isVisible());
    // The label still shows sh601318, the stock the dialog was opened on. The dialog is not closed
    // by its own removal, and the later short-form removal does not change it.
    EXPECT_EQ(label("cxLabel4"), "[sh601318]中国平安");
    // sh600000's history, which was never listed, survives, and so do sz000001's rows in t_cj_mx,
    // t_k and t_yj.
    EXPECT_EQ(rowsOf("t_ls_k", "code='sh600000'"), 1);
    EXPECT_EQ(rowsOf("t_cj_mx", "code='sz000001'"), 1);
    EXPECT_EQ(rowsOf("t_k", "code='sz000001'"), 1);
    EXPECT_EQ(rowsOf("t_yj", "code='sz000001'"), 1);

    // Nothing selected (the list is empty now): no question.
    m_boxes.clear();
    item("N7")->trigger();
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(StockSettingsDialogGuiTest, EmptyingTheListDeletesAllDailyHistory)
{
    addHistoryRows();
    openWindow();
    // One question, and then every watch-list row goes.
    item("N40")->trigger();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].title, "确认信息");
    EXPECT_EQ(m_boxes[0].text, "您真的要清空所有自选股吗？");
    EXPECT_EQ(rowsOf("t_ss"), 0);
    EXPECT_EQ(rowsOf("t_ls_k"), 0); // also the unlisted stock's
    // The three sz000001 rows in t_cj_mx, t_k and t_yj stay.
    EXPECT_EQ(rowsOf("t_cj_mx") + rowsOf("t_k") + rowsOf("t_yj"), 3);
    EXPECT_EQ(m_data->watchList()->rowCount(), 0);
    EXPECT_EQ(m_data->monitoredStocks()->rowCount(), 0);

    // "预警修改" on the empty list: brackets only, empty values; "确定" says so and writes nothing.
    m_boxes.clear();
    item("N6")->trigger();
    EXPECT_EQ(label("cxLabel4"), "[]");
    EXPECT_EQ(field("cxTextEdit1")->text(), "");
    // Confirming on this empty dialog reports the stock as not listed and adds no row.
    pressConfirm();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QString::fromUtf8(kNotListedMessage));
    EXPECT_EQ(rowsOf("t_ss"), 0);
}

TEST_F(StockSettingsDialogGuiTest, CheckBoxesAreWrittenAtOnceAndAGoneRowIsReported)
{
    openWindow();
    // Check states are set through the grid's layout model. In the list's order, row 1 is sz000001
    // and row 2 is sh601318.
    GridLayoutModel* model = m_window->watchListGrid()->grid()->layoutModel();
    ASSERT_TRUE(model->setData(model->index(1, model->columnOf("check")), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(number("SELECT \"check\" FROM t_ss WHERE code='sz000001'"), 0);
    // The desktop monitor's rows follow at once.
    EXPECT_FALSE(gridShows(m_data->monitoredStocks(), "sz000001"));
    EXPECT_TRUE(gridShows(m_data->monitoredStocks(), "sh600519"));
    // Ticking the box again brings sz000001 back among the monitored stocks.
    ASSERT_TRUE(model->setData(model->index(1, model->columnOf("check")), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(gridShows(m_data->monitoredStocks(), "sz000001"));
    EXPECT_TRUE(m_boxes.empty());

    // A row removed behind the grid's back: said, not swallowed, and the grid catches up.
    exec("DELETE FROM t_ss WHERE code = 'sh601318'");
    // Row 2's check1 belongs to the deleted sh601318. setData returns false, and one critical box
    // reports the stock as not listed.
    EXPECT_FALSE(model->setData(model->index(2, model->columnOf("check1")), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].kind, MessageBox::Kind::Critical);
    EXPECT_EQ(m_boxes[0].text, QString::fromUtf8(kNotListedMessage));
    EXPECT_FALSE(gridShows(m_data->watchList(), "sh601318"));
}

} // namespace
} // namespace tolvanik::test
