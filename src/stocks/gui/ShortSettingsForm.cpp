/*
 * Builds the fixed-size short settings form, giving each widget an object name and a fixed
 * geometry through place(). Only the remove button is wired. It asks the selectedWatchListId
 * callback for the current row and hands that row to AskToRemoveStock, which emits
 * watchListChanged once the row is gone.
 */
#include "stocks/gui/ShortSettingsForm.h"

#include "stocks/gui/RemoveStockQuestion.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace tolvanik {

namespace {

void place(QWidget* w, const char* name, int x, int y, int width, int height)
{
    w->setObjectName(QString::fromUtf8(name));
    w->setGeometry(x, y, width, height);
}

} // namespace

ShortSettingsForm::ShortSettingsForm(Database& db, std::function<qint64()> selectedWatchListId, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_db(db)
    , m_selectedWatchListId(std::move(selectedWatchListId))
{
    setObjectName(QStringLiteral("Fgf_set"));
    setWindowTitle(QStringLiteral("设置"));
    setFont(parent ? parent->font() : font());
    setFixedSize(364, 317);

    struct Row {
        const char* caption;
        const char* edit;
        const char* after; // text right of the edit, or empty
    };
    const Row rows[] = {
        { "成本价", "cxTextEdit1", "" },
        { "持有股份", "cxTextEdit2", "" },
        { "涨过", "cxTextEdit3", "报警" },
        { "跌破", "cxTextEdit4", "报警" },
    };
    place(new QLabel(QStringLiteral("名称"), this), "cxLabel3", 24, 20, 60, 22);
    place(new QLabel(this), "cxLabel4", 96, 20, 185, 22);
    int y = 60;
    // Captions and the trailing alert labels share one counter, so they are named cxLabel5 to
    // cxLabel10: 成本价 is 5, 持有股份 is 6, 涨过 is 7 with its label 8, and 跌破 is 9 with its label 10.
    int n = 5;
    for (const Row& r : rows) {
        // The pointer from qPrintable lives only to the end of this statement. That is long
        // enough, since place copies it into the object name.
        place(new QLabel(QString::fromUtf8(r.caption), this), qPrintable(QStringLiteral("cxLabel%1").arg(n++)), 24,
            y + 2, 64, 22);
        place(new QLineEdit(QStringLiteral("0"), this), r.edit, 96, y, 140, 24);
        if (*r.after)
            place(new QLabel(QString::fromUtf8(r.after), this), qPrintable(QStringLiteral("cxLabel%1").arg(n++)), 244,
                y + 2, 40, 22);
        y += 40;
    }

    auto* remove = new QToolButton(this);
    remove->setText(QStringLiteral("移出自选"));
    remove->setAutoRaise(true);
    QPalette p = remove->palette();
    p.setColor(QPalette::ButtonText, Qt::red);
    remove->setPalette(p);
    place(remove, "SpeedButton1", 254, 56, 96, 28);
    connect(remove, &QToolButton::clicked, this, &ShortSettingsForm::removeSelectedStock);

    auto* confirm = new QPushButton(QStringLiteral("确定"), this);
    // The button is centred with x = (364 - 128) / 2 = 118, and y = 317 - 56 = 261 leaves 14
    // pixels below the 42-high button.
    place(confirm, "BitBtn1", (364 - 128) / 2, 317 - 56, 128, 42);
}

void ShortSettingsForm::removeSelectedStock()
{
    // Nothing is asked when there is no callback or it reports -1.
    const qint64 id = m_selectedWatchListId ? m_selectedWatchListId() : -1;
    if (id < 0)
        return;
    AskToRemoveStock(this, m_db, id, [this] { emit watchListChanged(); });
}

} // namespace tolvanik
