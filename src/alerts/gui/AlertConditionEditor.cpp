/*
 * A non-modal dialog that edits the current alert record. It has three stacked panels: a quote
 * panel, a grid of conditions and a bottom button row. Each edit and check box is bound to a
 * column. User input goes into the model through `setValue`, and each `recordChanged` signal from
 * the model runs `readRecord`, which pulls every value back into the controls. Showing the dialog
 * loads the selected watch-list stock's stored figures, the refresh button fetches a quote in the
 * background, the suggest button hands the watch-list figures to the model, and closing the dialog
 * cancels pending changes.
 */
#include "alerts/gui/AlertConditionEditor.h"

#include "alerts/AlertSuggestion.h"
#include "alerts/gui/AlertConditionModel.h"
#include "alerts/gui/AlertQuoteFetch.h"
#include "store/Database.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvanik {

namespace {

// The client size is fixed. The two fixed-height panels take 146 + 51 of the 605 pixels, which
// leaves 408 for the conditions grid.
constexpr int kClientWidth = 487;
constexpr int kClientHeight = 605;
constexpr int kQuotePanelHeight = 146;
constexpr int kBottomPanelHeight = 51;
constexpr int kEditWidth = 80;

// Captions are right-aligned so each one sits against the control to its right.
QLabel* caption(const char* text, QWidget* parent)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

AlertConditionEditor::AlertConditionEditor(AlertConditionModel* conditions, Database* db, std::string quoteBaseUrl,
    SelectedStock selectedStock, QWidget* parent)
    : QDialog(parent)
    , m_conditions(conditions)
    , m_db(db)
    , m_quoteUrl(std::move(quoteBaseUrl))
    , m_selectedStock(std::move(selectedStock))
{
    setObjectName(QStringLiteral("FYJ"));
    setWindowTitle(QStringLiteral("预警条件设置"));
    // Because the dialog is non-modal, the main window stays usable while the editor is open.
    // `showForCurrentRecord` brings an open editor forward instead of reloading it.
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildQuotePanel());
    // With stretch factor 1, the conditions area takes all the height the two fixed-height panels
    // leave.
    layout->addWidget(buildConditions(), 1);
    layout->addWidget(buildBottomPanel());

    // The signal is connected before the first `readRecord`, so the controls are filled now and
    // after every later change to the model.
    connect(m_conditions, &AlertConditionModel::recordChanged, this, &AlertConditionEditor::readRecord);
    readRecord();
}

QWidget* AlertConditionEditor::buildQuotePanel()
{
    auto* box = new QGroupBox(QStringLiteral("实时行情"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    box->setFixedHeight(kQuotePanelHeight);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    // Code and name go through `bindEdit` like the other values, so `readRecord` fills them from
    // the model's "code" and "name". Being read-only, they never emit `textEdited` back into the
    // model.
    const auto readOnly = [this](const char* column, int width) {
        QLineEdit* e = bindEdit(column, column);
        e->setReadOnly(true);
        e->setFrame(false);
        e->setFixedWidth(width);
        return e;
    };
    top->addWidget(new QLabel(QStringLiteral("代码"), box));
    // `m_code` is kept because `refreshQuote` takes the code to fetch from it.
    m_code = readOnly("code", 70);
    top->addWidget(m_code);
    top->addSpacing(8);
    top->addWidget(new QLabel(QStringLiteral("名称"), box));
    top->addWidget(readOnly("name", 90));
    top->addSpacing(8);
    top->addWidget(bindFlag("tf", "启用", "tf"));
    top->addStretch(1);
    // The tool buttons show only a standard style icon, so the tooltip and accessible name carry
    // their text.
    const auto imageButton = [box](const char* tip, const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(box);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoRaise(true);
        b->setIcon(b->style()->standardIcon(icon));
        b->setIconSize(QSize(20, 20));
        b->setToolTip(QString::fromUtf8(tip));
        b->setAccessibleName(QString::fromUtf8(tip));
        return b;
    };
    m_refresh = imageButton("刷新", "SpeedButton2", QStyle::SP_BrowserReload);
    m_suggest = imageButton("智能推荐", "SpeedButton3", QStyle::SP_DialogApplyButton);
    connect(m_refresh, &QToolButton::clicked, this, &AlertConditionEditor::refreshQuote);
    connect(m_suggest, &QToolButton::clicked, this, &AlertConditionEditor::suggestValues);
    top->addWidget(m_refresh);
    top->addWidget(m_suggest);
    layout->addLayout(top);

    auto* figures = new QGridLayout;
    figures->setHorizontalSpacing(6);
    figures->setVerticalSpacing(2);
    struct Cell {
        const char* caption;
        const char* label;
        QLabel** value;
    };
    // Each cell holds the address of the member that receives its value label, so the loop below
    // creates every figure label through one table.
    const Cell cells[4][4] = {
        { { "最新价", "Label21", &m_latest }, { "涨幅", "Label23", &m_changePercent },
            { "涨跌额", "Label43", &m_change }, { "今开盘", "Label26", &m_open } },
        { { "最高价", "Label25", &m_high }, { "最低价", "Label29", &m_low }, { "振幅", "Label42", &m_amplitude },
            { "昨开盘", "Label31", &m_previousClose } },
        { { "涨停价", "Label46", &m_limitUp }, { "跌停价", "Label48", &m_limitDown },
            { "换手率", "Label50", &m_turnover }, { "成交量", "Label52", &m_volume } },
        { { "成本价", "Label58", &m_cost }, { "保本价", "Label59", &m_breakEven }, { "2%损失", "Label61", &m_loss2 },
            { "3%利润", "Label63", &m_profit3 } },
    };
    // Cell column c uses grid column 2c for its caption and 2c + 1 for its value. For example,
    // "涨跌额" (row 0, cell 2) goes into grid columns 4 and 5.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            figures->addWidget(caption(cells[r][c].caption, box), r, c * 2);
            *cells[r][c].value = valueLabel(cells[r][c].label);
            figures->addWidget(*cells[r][c].value, r, c * 2 + 1);
        }
    }
    // Only the value columns stretch, so the captions keep their natural width.
    for (int c = 0; c < 4; ++c)
        figures->setColumnStretch(c * 2 + 1, 1);
    layout->addLayout(figures, 1);
    return box;
}

QWidget* AlertConditionEditor::buildConditions()
{
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("Panel2"));
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    struct Side {
        const char* caption;
        const char* column; // null: a flag row
        const char* objectName;
        bool percent;
    };
    struct Row {
        Side rise;
        Side fall;
    };
    // Rise conditions on the left, fall conditions on the right; rows 6 and 7 on the left both
    // edit zjzgj.
    const Row rows[] = {
        { { "拟卖出价", "mcj", "mcj", false }, { "拟买入价", "mrj", "mrj", false } },
        { { "涨过开盘价", "zgkpj", "zgkpj", false }, { "跌破开盘价", "dpkpj", "dpkpj", false } },
        { { "涨过开盘价涨幅", "zgkpjzf", "zgkpjzf", true }, { "跌破开盘价涨幅", "dpkpjzf", "dpkpjzf", true } },
        { { "涨过成本价", "zgcbj", "zgcbj", false }, { "跌破成本价", "dpcbj", "dpcbj", false } },
        { { "涨过利润", "zglr", "zglr", false }, { "跌破利润", "dplr", "dplr", true } },
        { { "与当天最高价差额", "zjzgj", "zjzgj", false }, { "与当天最低价差额", "zjzdj", "zjzdj", false } },
        { { "与涨停价差额", "zjzgj", "zjzgjLimitUp", false }, { "与跌停价差额", "dtjce", "dtjce", false } },
        { { "与卖出价差额", "mcjce", "mcjce", false }, { "与买入价差额", "mrjce", "mrjce", false } },
        { { "涨过利润涨幅", "yllrbl", "yllrbl", false }, { "跌破利润涨幅", "kblrbl", "kblrbl", false } },
        { { "1分钟涨比例", "zbl1", "zbl1", true }, { "1分钟跌比例", "dbl1", "dbl1", true } },
        { { "3分钟连涨比例", "zbl3", "zbl3", true }, { "3分钟连跌比例", "dbl3", "dbl3", true } },
        { { "5分钟连涨比例", "zbl5", "zbl5", true }, { "5分钟连跌比例", "dbl5", "dbl5", true } },
    };
    // Each table row fills one grid row. The rise side uses columns 0–2 (caption, edit, optional
    // "%"), and `column += 4` puts the fall side in columns 4–6, leaving column 3 as the gap
    // between them.
    int r = 0;
    for (const Row& row : rows) {
        int column = 0;
        for (const Side& side : { row.rise, row.fall }) {
            grid->addWidget(caption(side.caption, area), r, column);
            grid->addWidget(bindEdit(side.column, side.objectName), r, column + 1);
            if (side.percent)
                grid->addWidget(new QLabel(QStringLiteral("%"), area), r, column + 2);
            column += 4;
        }
        ++r;
    }
    // The two flags go on the row after the twelve condition rows, row 12. Each spans its side's
    // edit and "%" columns.
    grid->addWidget(bindFlag("cxg_tf", "创新高", "cxg_tf"), r, 1, 1, 2);
    grid->addWidget(bindFlag("cxd_tf", "创新低", "cxd_tf"), r, 5, 1, 2);
    // Columns 2 and 6 keep room for the "%" labels. The stretching column 3 pushes the two sides
    // apart.
    grid->setColumnMinimumWidth(2, 12);
    grid->setColumnMinimumWidth(3, 10);
    grid->setColumnMinimumWidth(6, 12);
    grid->setColumnStretch(3, 1);
    return area;
}

QWidget* AlertConditionEditor::buildBottomPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(kBottomPanelHeight);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 7, 0, 7);
    auto* ok = new QPushButton(QStringLiteral("确定"), panel);
    ok->setObjectName(QStringLiteral("BitBtn2"));
    ok->setFixedSize(125, 37);
    // Because auto-default is off, pressing Enter in an edit does not click this button.
    ok->setAutoDefault(false);
    // Kept without an action of its own: it neither posts nor closes.
    layout->addStretch(1);
    layout->addWidget(ok);
    layout->addStretch(1);
    return panel;
}

QLineEdit* AlertConditionEditor::bindEdit(const char* column, const char* objectName)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromUtf8(objectName));
    e->setFixedWidth(kEditWidth);
    // `textEdited` fires only when the user types, not on `setText` from `readRecord`, so filling
    // the controls never writes back into the model.
    connect(
        e, &QLineEdit::textEdited, this, [this, column](const QString& text) { m_conditions->setValue(column, text); });
    // `column` is a pointer to a string literal from the tables above and stays valid for the
    // program's lifetime. `readRecord` walks this list.
    m_edits.push_back({ column, e });
    return e;
}

QCheckBox* AlertConditionEditor::bindFlag(const char* column, const char* text, const char* objectName)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    box->setObjectName(QString::fromUtf8(objectName));
    // `clicked` fires only for user clicks, not for `setChecked` in `readRecord`. The model gets
    // the flag as "1" or "0".
    connect(box, &QCheckBox::clicked, this,
        [this, column](bool on) { m_conditions->setValue(column, on ? QStringLiteral("1") : QStringLiteral("0")); });
    m_flags.push_back({ column, box });
    return box;
}

QLabel* AlertConditionEditor::valueLabel(const char* objectName)
{
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromUtf8(objectName));
    QPalette pal = l->palette();
    // Figure values are drawn in red through the label's palette.
    pal.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(pal);
    l->setMinimumWidth(50);
    return l;
}

void AlertConditionEditor::readRecord()
{
    for (const Binding& b : m_edits) {
        const QString text = m_conditions->value(b.column);
        // The edit being typed into already holds it; setting it again would move the cursor.
        if (b.edit->text() != text)
            b.edit->setText(text);
    }
    for (const FlagBinding& f : m_flags) {
        const QString text = m_conditions->value(f.column);
        // Any text other than empty or "0" checks the box. For example, "1" and "2" both check it.
        f.box->setChecked(!text.isEmpty() && text != QLatin1String("0"));
    }
}

void AlertConditionEditor::showForCurrentRecord()
{
    // An editor that is already visible is only brought forward. Its panel is not reloaded, so the
    // figures and cost labels stay as they were.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // With no callback or no selected stock, there is no id, and the panel is shown blank.
    const auto stock = m_selectedStock ? m_selectedStock() : std::nullopt;
    std::optional<AlertEditorPanel> panel;
    if (stock && m_db) {
        try {
            panel = ShowAlertPanel(*m_db, *stock);
        } catch (const DatabaseError& e) {
            // A database error is reported, and the editor still opens with a blank panel.
            MessageBox::critical(this, QString::fromUtf8(e.what()));
        }
    }
    if (panel) {
        // The record is bound to the stock only when its watch-list row is found. Otherwise the
        // model's binding is left as it was.
        m_conditions->bindToStock(panel->code, panel->name);
        showPanel(*panel);
    } else {
        // An empty panel clears every figure and all three cost labels.
        showPanel(AlertEditorPanel {});
    }
    if (!m_placed) {
        // Centred on the screen the first time; where the user leaves it afterwards.
        const QRect screenArea = screen()->availableGeometry();
        // Subtracting the window's own centre from the screen centre places the window's centre at
        // the middle of the available area.
        move(screenArea.center() - rect().center());
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
}

void AlertConditionEditor::showPanel(const AlertEditorPanel& panel)
{
    showFigures(panel.figures);
    m_cost->setText(QString::fromStdString(panel.costLabels.cost));
    m_loss2->setText(QString::fromStdString(panel.costLabels.loss2));
    m_profit3->setText(QString::fromStdString(panel.costLabels.profit3));
}

void AlertConditionEditor::showFigures(const AlertQuoteFigures& f)
{
    const auto set = [](QLabel* label, const std::string& text) { label->setText(QString::fromStdString(text)); };
    set(m_latest, f.latest);
    set(m_changePercent, f.changePercent);
    set(m_change, f.change);
    set(m_open, f.open);
    set(m_high, f.high);
    set(m_low, f.low);
    set(m_previousClose, f.previousClose);
    set(m_limitUp, f.limitUp);
    set(m_limitDown, f.limitDown);
    set(m_turnover, f.turnover);
    set(m_volume, f.volume);
}

void AlertConditionEditor::refreshQuote()
{
    const QString code = m_code->text().trimmed();
    // A blank code or a fetch already under way makes the click do nothing. The button is disabled
    // as well until `done`.
    if (code.isEmpty() || m_refreshing)
        return;
    m_refreshing = true;
    m_refresh->setEnabled(false);
    auto* fetch = new AlertQuoteFetch(code.toStdString(), m_quoteUrl);
    // `fetched` updates only the quote figures. The cost labels keep the values from the last
    // showing.
    connect(fetch, &AlertQuoteFetch::fetched, this, [this](const AlertQuoteFigures& figures) {
        showFigures(figures);
        emit quoteRefreshed();
    });
    // `done` clears the flag and re-enables the button, which allows the next refresh.
    connect(fetch, &AlertQuoteFetch::done, this, [this] {
        m_refreshing = false;
        m_refresh->setEnabled(true);
    });
    fetch->start();
}

void AlertConditionEditor::suggestValues()
{
    // The inputs start as all zeros. When the stock or its row can't be found, the model is still
    // asked to suggest with these zeros.
    SuggestionInputs figures;
    const auto stock = m_selectedStock ? m_selectedStock() : std::nullopt;
    try {
        if (stock && m_db) {
            // `ShowAlertPanel` is used here only to turn the watch-list id into its code for
            // `ReadSuggestionInputs`.
            if (auto panel = ShowAlertPanel(*m_db, *stock)) {
                if (auto read = ReadSuggestionInputs(*m_db, panel->code))
                    figures = *read;
            }
        }
    } catch (const DatabaseError& e) {
        MessageBox::critical(this, QString::fromUtf8(e.what()));
        // After a database error, nothing is suggested and the record is left untouched.
        return;
    }
    m_conditions->suggest(figures);
}

void AlertConditionEditor::reject()
{
    // Pending changes are dropped before the dialog closes. `QDialog` routes Esc and the window's
    // close button through `reject` as well.
    m_conditions->cancel();
    QDialog::reject();
}

} // namespace tolvanik
