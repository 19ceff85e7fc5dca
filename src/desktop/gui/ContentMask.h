#pragma once

#include <QObject>
#include <QRect>
#include <QRegion>

class QAbstractItemView;
class QImage;
class QPixmap;
class QWidget;

namespace tolvanik {

// Shapes a see-through window to what it paints, as a colour-keyed window is: the native
// window's mask (windowHandle()->mask()) is the set of pixels its content draws, so everywhere
// else the window is neither seen nor clickable, with or without a compositing window manager. Recomputed once per turn
// of the event loop after the content or the size changed; when only some rows' values changed, only the part of the
// window they show is rendered again.
class ContentMask final : public QObject {
    Q_OBJECT

public:
    explicit ContentMask(QWidget& window);

    // Its rows, values and columns are content: a change reshapes the window.
    void watch(QAbstractItemView* view);
    // Parts that are always solid (the icon), whatever their pixels.
    void addSolidPart(QWidget* part) { m_solidParts.push_back(part); }

    // The whole window is reshaped at the next turn of the event loop.
    void schedule();
    // Only the given part of the window (window coordinates) is reshaped.
    void scheduleArea(const QRect& area);
    // Recomputes the mask now.
    void update();

    // The pixels the window's content draws when rendered on nothing, in window coordinates;
    // only those within `area` when it is given.
    static QRegion paintedRegion(QWidget& window, const QRect& area = {});
    // The window as it shows on screen: what it paints, cut to its native shape.
    static QPixmap grabShaped(QWidget& window);
    // The pixels of an image that are at least half opaque, as a region.
    static QRegion opaqueRegion(const QImage& image);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    std::vector<QWidget*> m_solidParts;
    // The part of the window the visible rows of changed cells take.
    QRect changedRowsArea(QAbstractItemView* view, int first, int last) const;

    bool m_pending = false;
    bool m_whole = false; // the next update reshapes the whole window, not just m_area
    QRect m_area;
    QRegion m_region; // the mask last set
};

} // namespace tolvanik
