/*
 * A group box with a search field above a banded grid of the master stock list. Each change of the
 * typed text calls search(), which hands the list's model a paged source: a callback that reads
 * the next page of matching stocks through a StockSearchPager, starting after the id of the last
 * row the model already holds. The pager is made on the first read and kept for later searches.
 * When the model rejects the new source, searchFailed carries its error.
 */
#include "app/StockSearchPanel.h"

#include "app/Artwork.h"
#include "stocks/StockSearch.h"
#include "store/Database.h"
#include "store/gui/DatasetModel.h"
#include "widgets/BandHeader.h"
#include "widgets/DataGrid.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvanik {

StockSearchPanel::StockSearchPanel(DatasetModel* masterList, QMenu* contextMenu, QWidget* parent)
    : QGroupBox(QStringLiteral("所有股票"), parent)
    , m_masterList(masterList)
    , m_search(new QLineEdit(this))
    , m_glyph(new QToolButton(this))
    , m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("GroupBox2"));
    // The splitter may shrink the panel to nothing; its own parts never hold it open.
    setMinimumWidth(0);

    m_search->setObjectName(QStringLiteral("cxTextEdit1"));
    m_search->setPlaceholderText(QStringLiteral("代码/名称/拼音"));
    // The design width, or wider when the placeholder needs it at the font in use.
    m_search->setFixedWidth(std::max(98,
        m_search->fontMetrics().horizontalAdvance(m_search->placeholderText())
            + 2 * m_search->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 12));
    m_glyph->setObjectName(QStringLiteral("SpeedButton3"));
    m_glyph->setIcon(SearchGlyph());
    m_glyph->setAutoRaise(true);

    auto* strip = new QWidget(this);
    strip->setFixedHeight(37);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(2, 0, 2, 0);
    stripLayout->addWidget(m_search);
    stripLayout->addWidget(m_glyph);
    stripLayout->addStretch();

    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->view()->setObjectName(QStringLiteral("cxGrid1DBBandedTableView1"));
    m_grid->setDataset(
        masterList, { Column("code", "股票代码", 64), Column("name", "股票名称", 71), Column("class", "类别", 55) });
    m_grid->setFooterVisible(true);
    m_grid->view()->setMinimumWidth(0);
    m_grid->setMinimumWidth(0);
    // Without a context menu the grid keeps its default policy; the click point arrives in
    // viewport coordinates and is mapped to the screen.
    if (contextMenu) {
        m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            [this, contextMenu](const QPoint& at) { contextMenu->popup(m_grid->view()->viewport()->mapToGlobal(at)); });
    }
    auto* bands = new BandHeader(m_grid->view(), { { QStringLiteral("股票"), 0, 3 } }, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(bands);
    // Stretch 1 gives the grid all the spare height.
    layout->addWidget(m_grid, 1);

    connect(m_search, &QLineEdit::textChanged, this, &StockSearchPanel::search);
}

StockSearchPanel::~StockSearchPanel() = default;

void StockSearchPanel::search(const QString& text)
{
    // With no database the search does nothing and the list stays as it is.
    Database* db = m_masterList->database();
    if (!db)
        return;
    const std::string typed = text.toStdString();
    // The typed text is captured by value, so every later page reads with the text of this search.
    const auto readPage = [this, db, typed](const DatasetModel::Row* last, int count,
                              std::vector<DatasetModel::Row>& rows, QString& error) {
        try {
            if (!m_pager)
                m_pager = std::make_unique<StockSearchPager>(*db);
            // Keyset paging: the id in the first field of the last held row is the cursor, 0 for
            // the first page; e.g. a last id of 240 reads the rows after 240.
            const qint64 after = last ? last->front().toLongLong() : 0;
            // Each row is built in the order of fields below: id, code, name, class.
            for (StockRow& s : m_pager->page(typed, after, count)) {
                rows.push_back({ QVariant::fromValue<qlonglong>(s.id), QString::fromStdString(s.code),
                    QString::fromStdString(s.name), QString::fromStdString(s.category) });
            }
        } catch (const DatabaseError& e) {
            // A database error becomes a false result with its message in error; other exceptions
            // are not caught here.
            error = QString::fromUtf8(e.what());
            return false;
        }
        return true;
    };
    static const QStringList fields { QStringLiteral("id"), QStringLiteral("code"), QStringLiteral("name"),
        QStringLiteral("class") };
    if (!m_masterList->setPagedSource(fields, readPage, kPageSize))
        emit searchFailed(m_masterList->lastError());
}

} // namespace tolvanik
