#pragma once

#include "widgets/RecentCache.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QStyledItemDelegate>

namespace tolvanik {

// Draws the cells of a grid over a GridLayoutModel from the model's kept texts and colours, and
// keeps each text laid out once: a tick repaints every row, and laying the same text out again
// for each paint cost more than all else the window does. Texts land on the very pixels the
// style or QPainter::drawText would give them. Check-box cells have their box in the middle of
// the cell and toggle on a click inside the box or on the space key.
class GridCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Placement {
        // As the styled delegate places text: the style's margin, the highlight on selected rows.
        Styled,
        // A one-pixel margin, clipped to the cell, no ellipsis: for narrow see-through columns.
        Plain,
    };

    explicit GridCellDelegate(QObject* parent = nullptr, Placement placement = Placement::Styled);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the box of a check-box cell is drawn.
    static QRect checkRect(const QStyleOptionViewItem& option, const QWidget* widget);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

private:
    void paintCheck(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, const QVariant& state) const;
    // A text laid out on one line of a given width, from the cache when it was laid out before.
    struct LaidOut {
        QList<QGlyphRun> glyphs; // as the line would draw them, from the line's left top
        qreal natural = 0; // the width the characters take
        qreal advance = 0; // the line's advance, as QPainter::drawText aligns it
        int lineHeight = 0; // the line's height in whole pixels, as the style aligns it
        qreal height = 0; // the line's exact height
    };
    const LaidOut& laidOut(
        const QString& text, int width, Qt::Alignment alignment, const QStyleOptionViewItem& option) const;

    Placement m_placement;
    struct Key {
        QString text;
        int width;
        int alignment;
        bool operator==(const Key& other) const
        {
            return width == other.width && alignment == other.alignment && text == other.text;
        }
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.text, key.width, key.alignment);
    }
    mutable RecentCache<Key, LaidOut> m_texts { 1000 };
    mutable QFont m_font; // the font the kept texts were laid out in
};

} // namespace tolvanik
