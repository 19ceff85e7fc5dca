#pragma once

#include <QObject>
#include <QRect>
#include <QRegion>

#include <vector>

class QImage;
class QPaintDevice;
class QPixmap;
class QWidget;

namespace tolvanik {

class PaintWatcher;

// Shapes a see-through window to what it paints, as a colour-keyed window is: the native
// window's mask (windowHandle()->mask()) is the set of pixels its content draws, so everywhere
// else the window is neither seen nor clickable, with or without a compositing window manager.
// The mask is read off the window's own pixels each time part of it is painted, after its content
// is drawn and before it is shown: new text never shows through an old shape, and nothing is drawn
// twice.
class ContentMask final : public QObject {
    Q_OBJECT

public:
    explicit ContentMask(QWidget& window);

    // Parts that are always solid (the icon), whatever their pixels.
    void addSolidPart(QWidget* part) { m_solidParts.push_back(part); }

    // Recomputes the whole mask now by drawing the window aside.
    void update();

    // The pixels the window's content draws when rendered on nothing, in window coordinates;
    // only those within `area` when it is given.
    static QRegion paintedRegion(QWidget& window, const QRect& area = {});
    // The window as it shows on screen: what it paints, cut to its native shape.
    static QPixmap grabShaped(QWidget& window);
    // The pixels of an image that are at least half opaque, as a region; only those within `part`
    // when it is given, in the image's coordinates.
    static QRegion opaqueRegion(const QImage& image, const QRect& part = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PaintWatcher;
    // The window has just painted `area` (window coordinates) on `device`, at `offset` there.
    void takePainted(const QRegion& area, const QPaintDevice* device, const QPoint& offset);
    // The mask with `area` replaced by `painted`, the solid parts added, set on the native window.
    void apply(const QRect& area, const QRegion& painted);

    QWidget& m_window;
    PaintWatcher* m_watcher; // the window's topmost child, painted after all the others
    std::vector<QWidget*> m_solidParts;
    QRegion m_region; // the mask last set
};

} // namespace tolvanik
