/*
 * Draws a 20-pixel strip of captions above a table view's column titles, each caption spanning a
 * run of columns. It repaints when a title section is resized, when the header's geometry changes
 * or when the view scrolls sideways. paintEvent places each band at its first visible column and
 * gives it the combined width of that band's visible columns. Bands that lie wholly within the
 * frozen columns stay at fixed places and are drawn over the scrolling ones.
 */
#include "widgets/BandHeader.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

namespace tolvanik {

BandHeader::BandHeader(QTableView* view, std::vector<Band> bands, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_bands(std::move(bands))
{
    setFixedHeight(20);
    auto* header = view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

QStringList BandHeader::captions() const
{
    QStringList list;
    for (const Band& b : m_bands)
        list << b.caption;
    return list;
}

// at() throws std::out_of_range for a bad band index. Hidden columns add nothing: for example,
// columns of 60, hidden and 40 give 100.
int BandHeader::bandWidth(int band) const
{
    const Band& b = m_bands.at(static_cast<std::size_t>(band));
    int width = 0;
    for (int c = b.firstColumn; c < b.firstColumn + b.columnCount; ++c) {
        if (!m_view->isColumnHidden(c))
            width += m_view->columnWidth(c);
    }
    return width;
}

void BandHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    auto* header = m_view->horizontalHeader();
    // Section positions are measured inside the viewport, so the view's frame is added to line the
    // strip up with the viewport's edge.
    const int offset = m_view->frameWidth();
    int frozenWidth = 0;
    for (int c = 0; c < m_frozenColumns; ++c) {
        if (!m_view->isColumnHidden(c))
            frozenWidth += m_view->columnWidth(c);
    }
    // Scrolling bands first, kept clear of the frozen ones, which are drawn last at fixed places.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < m_bands.size(); ++i) {
            const Band& b = m_bands[i];
            // A band is frozen only when its last column falls within the frozen count. With 3
            // frozen columns, a band starting at column 1 with 2 columns is frozen; the same band
            // with 3 columns scrolls.
            const bool frozen = b.firstColumn + b.columnCount <= m_frozenColumns;
            if (frozen != (pass == 1))
                continue;
            int first = b.firstColumn;
            // Hidden leading columns are skipped; a band whose columns are all hidden is not
            // drawn.
            while (first < b.firstColumn + b.columnCount && m_view->isColumnHidden(first))
                ++first;
            if (first >= b.firstColumn + b.columnCount)
                continue;
            // Frozen bands take the position that ignores scrolling; the others follow the scroll.
            const int x = frozen ? header->sectionPosition(first) : header->sectionViewportPosition(first);
            const QRect band(x + offset, 0, bandWidth(static_cast<int>(i)), height());
            p.save();
            // Scrolling bands are clipped to the right of the frozen width, so they never show
            // beneath the frozen captions.
            p.setClipRect(frozen ? rect() : rect().adjusted(offset + frozenWidth, 0, 0, 0));
            QStyleOptionHeader opt;
            opt.initFrom(this);
            opt.rect = band;
            style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
            // The caption sits in the middle of the part of the band that is in view.
            opt.rect = frozen ? band : band.intersected(rect().adjusted(offset + frozenWidth, 0, 0, 0));
            opt.text = b.caption;
            opt.textAlignment = Qt::AlignCenter;
            opt.position = QStyleOptionHeader::Middle;
            style()->drawControl(QStyle::CE_HeaderLabel, &opt, &p, this);
            p.restore();
        }
    }
}

} // namespace tolvanik
