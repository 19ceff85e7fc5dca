#include "app/StockSearchPanel.h"

#include "app/Artwork.h"
#include "stocks/StockSearch.h"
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
    m_grid->setDataset(masterList,
        { Column("code", "股票代码", 64), Column("name", "股票名称", 71), Column("class", "类别", 55),
            Hidden(Column("zgb", "", 64)), Hidden(Column("ltg", "", 64)), Hidden(Column("wlt", "", 64)),
            Hidden(Column("lb", "", 64)) });
    m_grid->setFooterVisible(true);
    m_grid->view()->setMinimumWidth(0);
    m_grid->setMinimumWidth(0);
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
    layout->addWidget(m_grid, 1);

    connect(m_search, &QLineEdit::textChanged, this, &StockSearchPanel::search);
}

void StockSearchPanel::search(const QString& text)
{
    const QString pattern
        = QStringLiteral("%") + QString::fromStdString(TrimSearchText(text.toStdString())) + QStringLiteral("%");
    if (!m_masterList->setSql(QStringLiteral("SELECT * FROM t_gp WHERE code LIKE ?1 OR name LIKE ?1 OR class LIKE ?1 "
                                             "OR py LIKE ?1"),
            { pattern }))
        emit searchFailed(m_masterList->lastError());
}

} // namespace tolvanik
