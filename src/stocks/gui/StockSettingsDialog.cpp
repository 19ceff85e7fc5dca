/*
 * Shows and edits one watch-list stock's settings, either in Add mode, for a code, or in Edit
 * mode, for a t_ss row id. showToAdd and showToEdit fill the widgets and present the dialog.
 * confirm reads the five edits into StockSettings and passes them to AddStockWithSettings or
 * UpdateStockSettings, emitting watchListChanged and closing on success. In Add mode a quote is
 * fetched on a worker thread, and m_showing, bumped on every fresh show, lets a late quote from an
 * earlier show be dropped. The percentage pickers turn a percentage into a price from m_openPrice.
 */
#include "stocks/gui/StockSettingsDialog.h"

#include "alerts/AlertQuotePanel.h"
#include "stocks/WatchListEditing.h"
#include "stocks/gui/RemoveStockQuestion.h"
#include "store/Database.h"
#include "store/Number.h"
#include "widgets/MessageBox.h"
#include "widgets/PickerComboBox.h"
#include "widgets/TextSpinBox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>

#include <memory>
#include <optional>

namespace tolvanik {

namespace {

// These constants define three stacked areas. The top panel spans 0 to 164, the group spans 164 to
// 454 and sits 4 pixels in from each side, and the bottom panel spans 457 to 519, since 519 - 62 =
// 457.
constexpr int kWidth = 390;
constexpr int kHeight = 519;
constexpr int kTopHeight = 164;
constexpr int kGroupHeight = 290;
constexpr int kBottomHeight = 62;

// A label given a width is 22 pixels high; otherwise it takes the size of its text.
QLabel* caption(QWidget* parent, const char* name, const char* text, int x, int y, int width = 0)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromUtf8(name));
    l->move(x, y);
    if (width > 0)
        l->resize(width, 22);
    else
        l->adjustSize();
    return l;
}

// Starts as "0" in the given colour; the name label is cleared right after it is created.
QLabel* valueLabel(QWidget* parent, const char* name, const QColor& colour, int x, int y, int width)
{
    QLabel* l = caption(parent, name, "0", x, y, width);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int width)
{
    auto* e = new QLineEdit(QStringLiteral("0"), parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setGeometry(x, y, width, 24);
    return e;
}

PickerComboBox* picker(QWidget* parent, const char* name, int last, int x, int y)
{
    auto* p = new PickerComboBox(parent);
    p->setObjectName(QString::fromUtf8(name));
    p->setRange(0, last, 10);
    p->setCurrentIndex(0);
    p->setGeometry(x, y, 56, 24);
    return p;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* text, int x, int y)
{
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(QString::fromUtf8(name));
    c->move(x, y);
    c->adjustSize();
    return c;
}

} // namespace

StockSettingsDialog::StockSettingsDialog(Database& db, QString quoteUrl, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_db(db)
    , m_quoteUrl(std::move(quoteUrl))
{
    setObjectName(QStringLiteral("Fgf"));
    setWindowTitle(QStringLiteral("设置"));
    // The families form a list that is tried in order.
    QFont f = font();
    f.setFamilies(
        { QStringLiteral("MS Sans Serif"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Sans Serif") });
    f.setPixelSize(13);
    setFont(f);
    setFixedSize(kWidth, kHeight);
    move(427, 152);
    buildTopPanel();
    buildAdvancedGroup();
    buildBottomPanel();
}

void StockSettingsDialog::buildTopPanel()
{
    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("Panel1"));
    top->setGeometry(0, 0, kWidth, kTopHeight);
    top->setFrameShape(QFrame::StyledPanel);

    caption(top, "cxLabel3", "名称", 16, 14);
    m_name = valueLabel(top, "cxLabel4", Qt::red, 80, 14, 185);
    m_name->clear();
    caption(top, "cxLabel16", "开盘", 16, 44);
    m_open = valueLabel(top, "cxLabel17", Qt::red, 80, 44, 80);
    caption(top, "cxLabel14", "最新", 170, 44);
    m_latest = valueLabel(top, "cxLabel15", Qt::blue, 212, 44, 80);

    caption(top, "cxLabel1", "成本价", 16, 80);
    m_cost = edit(top, "cxTextEdit1", 80, 78, 160);
    caption(top, "cxLabel2", "持有股份", 16, 116);
    m_shares = edit(top, "cxTextEdit2", 80, 114, 160);

    auto* remove = new QToolButton(top);
    remove->setObjectName(QStringLiteral("SpeedButton1"));
    remove->setText(QStringLiteral("移出自选"));
    remove->setAutoRaise(true);
    remove->setGeometry(270, 76, 96, 28);
    QPalette p = remove->palette();
    p.setColor(QPalette::ButtonText, Qt::red);
    remove->setPalette(p);
    connect(remove, &QToolButton::clicked, this, &StockSettingsDialog::removeShownStock);
    m_remove = remove;

    // Never shown: the advanced settings are always open below.
    auto* advanced = new QPushButton(QStringLiteral("高级设置"), top);
    advanced->setObjectName(QStringLiteral("cxButton1"));
    advanced->setGeometry(270, 114, 96, 28);
    advanced->hide();
}

void StockSettingsDialog::buildAdvancedGroup()
{
    auto* group = new QGroupBox(QStringLiteral("高级设置"), this);
    group->setObjectName(QStringLiteral("cxGroupBox1"));
    group->setGeometry(4, kTopHeight, kWidth - 8, kGroupHeight);

    caption(group, "cxLabel5", "涨过", 14, 32);
    m_rise = edit(group, "cxTextEdit3", 62, 30, 110);
    m_risePicker = picker(group, "cxComboBox3", 10, 180, 30);
    caption(group, "cxLabel6", "% 报警(0不报警)", 242, 32);
    caption(group, "cxLabel7", "跌破", 14, 70);
    m_fall = edit(group, "cxTextEdit4", 62, 68, 110);
    m_fallPicker = picker(group, "cxComboBox4", 10, 180, 68);
    caption(group, "cxLabel8", "% 报警(0不报警)", 242, 70);
    // Closing either list converts its percentage into a price against m_openPrice and writes that
    // price into the matching edit.
    connect(m_risePicker, &PickerComboBox::listClosed, this, [this] { fillFromPercentage(AlertSide::Rise); });
    connect(m_fallPicker, &PickerComboBox::listClosed, this, [this] { fillFromPercentage(AlertSide::Fall); });

    // Shown for their captions; nothing reads or stores them.
    checkBox(group, "cxCheckBox1", "涨过启用比例", 14, 108);
    checkBox(group, "cxCheckBox2", "跌破启用比例", 180, 108);
    checkBox(group, "cxCheckBox3", "涨过", 14, 146);
    picker(group, "cxComboBox1", 30, 80, 144);
    caption(group, "cxLabel9", "天均价", 144, 148);
    checkBox(group, "cxCheckBox4", "跌破", 14, 184);
    picker(group, "cxComboBox2", 30, 80, 182);
    caption(group, "cxLabel10", "天均价", 144, 186);

    caption(group, "cxLabel11", "换手率", 14, 228);
    m_turnover = new TextSpinBox(group);
    m_turnover->setObjectName(QStringLiteral("cxSpinEdit3"));
    m_turnover->setGeometry(80, 226, 110, 24);
    m_turnover->setText(QStringLiteral("0"));
    caption(group, "cxLabel12", "%", 196, 228);

    // Never shown: a K-line date range, quick day buttons and two spin edits.
    QWidget* hidden[] = {
        caption(group, "cxLabel13", "K线数据", 200, 146),
        new QDateEdit(group),
        new QDateEdit(group),
        new QToolButton(group),
        new QToolButton(group),
        new QToolButton(group),
        new QToolButton(group),
        new QSpinBox(group),
        new QSpinBox(group),
    };
    const char* hiddenNames[] = { "cxLabel13", "cxDateEdit1", "cxDateEdit2", "SpeedButton2", "SpeedButton3",
        "SpeedButton4", "SpeedButton5", "cxSpinEdit1", "cxSpinEdit2" };
    const char* buttonTexts[] = { "60", "30", "15", "智能推荐" };
    // Items 3 to 6 are the tool buttons, so i - 3 indexes buttonTexts from 0 to 3. The other items
    // fail the cast and only get a name and hide.
    for (std::size_t i = 0; i < std::size(hidden); ++i) {
        hidden[i]->setObjectName(QString::fromUtf8(hiddenNames[i]));
        if (auto* b = qobject_cast<QToolButton*>(hidden[i])) {
            b->setText(QString::fromUtf8(buttonTexts[i - 3]));
            b->setAutoRaise(true);
        }
        hidden[i]->hide();
    }
}

void StockSettingsDialog::buildBottomPanel()
{
    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel3"));
    // Placed at y = 519 - 62 = 457, which leaves a 3-pixel gap below the group, since the group
    // ends at 164 + 290 = 454.
    bottom->setGeometry(0, kHeight - kBottomHeight, kWidth, kBottomHeight);
    m_confirm = new QPushButton(QStringLiteral("确定"), bottom);
    m_confirm->setObjectName(QStringLiteral("BitBtn2"));
    // The button is centred with x = (390 - 128) / 2 = 131 and y = (62 - 42) / 2 = 10.
    m_confirm->setGeometry((kWidth - 128) / 2, (kBottomHeight - 42) / 2, 128, 42);
    // As the default button, it confirms when Enter is pressed in an edit.
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, &StockSettingsDialog::confirm);
}

void StockSettingsDialog::setValues(
    const QString& cost, const QString& shares, const QString& rise, const QString& fall, const QString& turnover)
{
    m_cost->setText(cost);
    m_shares->setText(shares);
    m_rise->setText(rise);
    m_fall->setText(fall);
    m_turnover->setText(turnover);
}

void StockSettingsDialog::showToAdd(const QString& code, const QString& name)
{
    // A dialog that is already open is only brought forward, and its current stock and typed
    // values stay.
    if (isVisible()) {
        presentAndRaise();
        return;
    }
    // A new show invalidates any quote still being fetched for the previous one.
    ++m_showing;
    m_mode = Mode::Add;
    m_code = code;
    // -1 marks no row; in Add mode, confirm and remove go by m_code instead.
    m_id = -1;
    m_openPrice = 0;
    const QString zero = QStringLiteral("0");
    setValues(zero, zero, zero, zero, zero);
    m_name->setText(name);
    m_open->setText(zero);
    m_latest->setText(zero);
    // The open and latest labels stay 0 until the quote arrives, and they remain 0 if it never
    // does.
    fetchQuote(code);
    presentAndRaise();
}

void StockSettingsDialog::showToEdit(qint64 watchListId)
{
    if (isVisible()) {
        presentAndRaise();
        return;
    }
    // A negative id skips the lookup and leaves entry empty. A database error shows a message and
    // returns with the dialog hidden and m_showing and the mode unchanged.
    std::optional<WatchListEntry> entry;
    try {
        if (watchListId >= 0)
            entry = FindWatchListEntry(m_db, watchListId);
    } catch (const DatabaseError& e) {
        MessageBox::critical(parentWidget(), QString::fromUtf8(e.what()));
        return;
    }
    ++m_showing;
    m_mode = Mode::Edit;
    m_id = watchListId;
    if (entry) {
        const StockSettings& s = entry->settings;
        const auto q = [](const std::string& t) { return QString::fromStdString(t); };
        m_code = q(entry->code);
        // The stored kpj feeds the percentage pickers, because no quote is fetched in Edit mode.
        m_openPrice = entry->openPrice;
        setValues(q(s.cost), q(s.shares), q(s.rise), q(s.fall), q(s.turnover));
        m_name->setText(QStringLiteral("[") + m_code + QStringLiteral("]") + q(entry->name));
        m_open->setText(q(entry->open));
        m_latest->setText(q(entry->latest));
    } else {
        // No such row (an empty list): nothing to show, and "确定" will say so.
        m_code.clear();
        m_openPrice = 0;
        setValues({}, {}, {}, {}, {});
        m_name->setText(QStringLiteral("[]"));
        m_open->clear();
        m_latest->clear();
    }
    presentAndRaise();
}

void StockSettingsDialog::presentAndRaise()
{
    // Raising and activating the dialog brings one that is open behind other windows to the front
    // with focus.
    show();
    raise();
    activateWindow();
}

void StockSettingsDialog::fetchQuote(const QString& code)
{
    // The counter is taken now and compared when the thread finishes. If showToAdd or showToEdit
    // ran meanwhile, the values differ and the result is dropped.
    const int showing = m_showing;
    // Shared between the worker and the finished handler, so the result outlives the thread's
    // lambda. It stays empty when RefreshAlertQuote throws.
    auto figures = std::make_shared<std::optional<AlertQuoteFigures>>();
    // The code and URL are copied as std::string, so the worker touches no QString of the dialog.
    QThread* worker = QThread::create([figures, code = code.toStdString(), url = m_quoteUrl.toStdString()] {
        try {
            *figures = RefreshAlertQuote(code, url);
        } catch (const std::exception&) {
            // No quote: the open stays 0, as when the service does not answer.
        }
    });
    // finished is emitted from the worker thread. With the dialog as context, the handler runs
    // queued in the dialog's thread, where widgets may be touched, and the connection is dropped
    // if the dialog is destroyed first.
    connect(worker, &QThread::finished, this, [this, showing, figures] {
        if (showing == m_showing && *figures)
            showQuote(**figures);
    });
    // The QThread object deletes itself after it finishes, and nothing keeps a pointer to it.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void StockSettingsDialog::showQuote(const AlertQuoteFigures& figures)
{
    // An open that is not a number shows as 0 and sets m_openPrice to 0. An empty latest also
    // shows as 0.
    const std::optional<double> open = ParseDecimal(figures.open);
    m_openPrice = open.value_or(0.0);
    m_open->setText(open ? QString::fromStdString(figures.open) : QStringLiteral("0"));
    m_latest->setText(figures.latest.empty() ? QStringLiteral("0") : QString::fromStdString(figures.latest));
    emit quoteShown();
}

void StockSettingsDialog::fillFromPercentage(AlertSide side)
{
    PickerComboBox* picker = side == AlertSide::Rise ? m_risePicker : m_fallPicker;
    const PercentagePrice price = PercentageToPrice(m_openPrice, picker->currentText().toStdString(), side);
    // A refused conversion shows its message and leaves the edit unchanged.
    if (!price.ok()) {
        MessageBox::critical(this, QString::fromStdString(price.error));
        return;
    }
    (side == AlertSide::Rise ? m_rise : m_fall)->setText(QString::fromStdString(price.text));
}

void StockSettingsDialog::confirm()
{
    // The button is disabled while the write runs and enabled again before any message box
    // appears.
    m_confirm->setEnabled(false);
    const StockSettings typed { m_cost->text().toStdString(), m_shares->text().toStdString(),
        m_rise->text().toStdString(), m_fall->text().toStdString(), m_turnover->text().toStdString() };
    EditResult result;
    QString failure;
    try {
        // Add mode inserts by code and Edit mode updates by id. A refusal comes back as an
        // EditResult, while a database failure throws and is kept as text.
        result = m_mode == Mode::Add ? AddStockWithSettings(m_db, m_code.toStdString(), typed)
                                     : UpdateStockSettings(m_db, m_id, typed);
    } catch (const DatabaseError& e) {
        failure = QString::fromUtf8(e.what());
    }
    m_confirm->setEnabled(true);
    if (failure.isEmpty() && result.ok()) {
        emit watchListChanged();
        close();
        return;
    }
    // What was typed stays, so the user can correct it and confirm again.
    if (!failure.isEmpty() || result.status == EditStatus::InvalidValue)
        MessageBox::critical(this, failure.isEmpty() ? QString::fromStdString(result.message) : failure);
    else
        MessageBox::information(this, QString::fromStdString(result.message));
}

void StockSettingsDialog::removeShownStock()
{
    std::optional<WatchListEntry> entry;
    try {
        // Edit mode looks up by id and Add mode by code, so a stock already listed under the shown
        // code can be removed from the add dialog. With no code, there is no entry.
        if (m_mode == Mode::Edit)
            entry = FindWatchListEntry(m_db, m_id);
        else if (!m_code.isEmpty())
            entry = FindWatchListEntryByCode(m_db, m_code.toStdString());
    } catch (const DatabaseError& e) {
        MessageBox::critical(this, QString::fromUtf8(e.what()));
        return;
    }
    // Nothing on the list to remove: no question.
    if (!entry)
        return;
    // The id from the fresh lookup is passed rather than m_id, which is -1 in Add mode.
    AskToRemoveStock(this, m_db, entry->id, [this] { emit watchListChanged(); });
}

} // namespace tolvanik
