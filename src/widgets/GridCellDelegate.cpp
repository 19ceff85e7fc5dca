#include "widgets/GridCellDelegate.h"

#include "widgets/GridLayoutModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

namespace tolvanik {

GridCellDelegate::GridCellDelegate(QObject* parent, Placement placement)
    : QStyledItemDelegate(parent)
    , m_placement(placement)
{
}

QRect GridCellDelegate::checkRect(const QStyleOptionViewItem& option, const QWidget* widget)
{
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(w, h), option.rect);
}

const GridCellDelegate::LaidOut& GridCellDelegate::laidOut(
    const QString& text, int width, Qt::Alignment alignment, const QStyleOptionViewItem& option) const
{
    if (option.font != m_font) {
        m_texts.clear();
        m_font = option.font;
    }
    const Key key { text, m_placement == Placement::Styled ? width : 0, static_cast<int>(alignment) };
    if (const LaidOut* kept = m_texts.find(key))
        return *kept;
    LaidOut laid;
    QTextLayout layout(text, option.font);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    if (m_placement == Placement::Styled) {
        // The line aligns itself in the cell, as the style's own text layout does.
        textOption.setTextDirection(option.direction);
        textOption.setAlignment(QStyle::visualAlignment(option.direction, alignment));
    }
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        // QPainter::drawText lays a line out unbounded and places it itself.
        line.setLineWidth(m_placement == Placement::Styled ? width : 0x01000000);
        line.setPosition(QPointF(0, 0));
        laid.natural = line.naturalTextWidth();
        laid.advance = line.horizontalAdvance();
        laid.lineHeight = static_cast<int>(line.height());
        laid.height = line.ascent() + line.descent();
    }
    layout.endLayout();
    // Drawn as glyph runs: drawing the line again would look its fonts up for every item.
    laid.glyphs = layout.glyphRuns();
    return *m_texts.insert(key, std::move(laid));
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* grid = qobject_cast<const GridLayoutModel*>(index.model());
    if (grid && grid->isCheckColumn(index.column())) {
        paintCheck(painter, option, index, index.data(Qt::CheckStateRole));
        return;
    }
    const bool styled = m_placement == Placement::Styled;
    // The focus frame is the style's to draw; it marks one cell at most.
    if (!grid || (styled && (option.state & QStyle::State_HasFocus))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = option.widget;
    QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const bool selected = styled && (option.state & QStyle::State_Selected);
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    const QString& text = grid->text(index.row(), index.column());
    if (text.isEmpty())
        return;

    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = styled ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1 : 1;
    const QRect room = option.rect.adjusted(margin, 0, -margin, 0);
    const Qt::Alignment alignment = grid->columns()[static_cast<std::size_t>(index.column())].alignment;
    const LaidOut& laid = laidOut(text, room.width(), alignment, option);
    // A text wider than its column is elided by the style, as the user would expect of a grid.
    if (styled && laid.natural > room.width()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QColor pen = grid->color(index.row(), index.column());
    if (selected)
        pen = option.palette.color(group, QPalette::HighlightedText);
    else if (!pen.isValid())
        pen = option.palette.color(group, QPalette::Text);

    QPointF at;
    if (styled) {
        // Whole pixels, as the style places its text: the line is as wide as the room.
        at = QStyle::alignedRect(option.direction, alignment, QSize(room.width(), laid.lineHeight), room).topLeft();
    } else {
        // Exactly, as QPainter::drawText places a line in a rectangle.
        qreal x = 0;
        if (alignment & Qt::AlignRight)
            x = room.width() - laid.advance;
        else if (alignment & Qt::AlignHCenter)
            x = (room.width() - laid.advance) / 2;
        qreal y = 0;
        if (alignment & Qt::AlignBottom)
            y = room.height() - laid.height;
        else if (alignment & Qt::AlignVCenter)
            y = (room.height() - laid.height) / 2;
        at = QPointF(room.left() + x, room.top() + y);
    }
    painter->save();
    painter->setPen(pen);
    if (!styled) {
        // Cut at the cell; a text that does not fit is cut at its margins, as drawText cuts it.
        const bool fits = laid.advance <= room.width() && laid.height <= room.height();
        painter->setClipRect(fits ? option.rect : room, Qt::IntersectClip);
    }
    for (const QGlyphRun& run : laid.glyphs)
        painter->drawGlyphRun(at, run);
    painter->restore();
}

void GridCellDelegate::paintCheck(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, const QVariant& state) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The cell's background and selection first, then the box alone in the middle.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    QStyleOptionViewItem box(option);
    box.rect = checkRect(option, widget);
    box.state &= ~QStyle::State_HasFocus;
    box.state |= state.value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

bool GridCellDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QVariant state = index.data(Qt::CheckStateRole);
    if (!state.isValid() || !(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick
        || event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton
            || !checkRect(option, option.widget).contains(mouse->position().toPoint()))
            return false;
        // The press and the double-click are taken so the view does not act on them; the release toggles.
        if (event->type() != QEvent::MouseButtonRelease)
            return true;
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
    } else {
        return false;
    }
    const bool checked = state.value<Qt::CheckState>() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace tolvanik
