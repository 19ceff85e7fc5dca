#include "desktop/gui/ContentMask.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include <cstring>
#include <vector>

namespace tolvanik {

// A child over the whole window that draws nothing. Painted last, it sees the window's pixels
// in the backing store once all else has drawn, before they are flushed to the screen.
class PaintWatcher final : public QWidget {
public:
    PaintWatcher(QWidget& window, ContentMask& mask)
        : QWidget(&window)
        , m_mask(mask)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window.rect());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The engine paints on the device this paint goes to: the backing store, or a grab's pixmap.
        QPainter painter(this);
        const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
        const QPoint offset = painter.deviceTransform().map(QPoint(0, 0));
        painter.end();
        m_mask.takePainted(event->region(), device, offset);
    }

private:
    ContentMask& m_mask;
};

ContentMask::ContentMask(QWidget& window)
    : QObject(&window)
    , m_window(window)
    , m_watcher(new PaintWatcher(window, *this))
{
    window.installEventFilter(this);
}

bool ContentMask::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        m_watcher->setGeometry(m_window.rect());
        break;
    case QEvent::ChildAdded:
    case QEvent::Show:
        // Kept on top, so that it is painted after every other child.
        m_watcher->raise();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ContentMask::takePainted(const QRegion& area, const QPaintDevice* device, const QPoint& offset)
{
    const QRect part = area.boundingRect() & m_window.rect();
    if (part.isEmpty())
        return;
    // Only a paint into the window's own backing store shows what the screen will; a grab or a
    // render elsewhere does not.
    QBackingStore* store = m_window.backingStore();
    if (!device || !store || device != store->paintDevice() || device->devType() != QInternal::Image)
        return;
    const auto* image = static_cast<const QImage*>(device);
    QRegion painted;
    if (image->hasAlphaChannel() && image->devicePixelRatio() == 1 && offset == QPoint()) {
        painted = opaqueRegion(*image, part);
    } else {
        // No see-through pixels to read (no alpha) or scaled ones: draw the part aside instead.
        painted = paintedRegion(m_window, part);
    }
    apply(part, painted);
}

QRegion ContentMask::opaqueRegion(const QImage& source, const QRect& area)
{
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect part = area.isNull() ? image.rect() : area & image.rect();
    // Runs of opaque pixels row by row; a row with the same runs as the one above only makes that
    // band taller. The result is the banded form QRegion keeps, so it is taken over as it is.
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> runs;
    std::vector<std::pair<int, int>> bandRuns;
    int bandTop = part.top();
    const auto closeBand = [&](int bottom) {
        for (const auto& [left, right] : bandRuns)
            rects.emplace_back(QPoint(left, bandTop), QPoint(right, bottom));
    };
    const auto opaque = [](QRgb pixel) { return qAlpha(pixel) >= 128; };
    const std::size_t rowBytes = static_cast<std::size_t>(part.width()) * sizeof(QRgb);
    const QRgb* above = nullptr;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Most rows between the lines of text repeat the one above pixel for pixel.
        if (above && std::memcmp(line + part.left(), above + part.left(), rowBytes) == 0)
            continue;
        above = line;
        runs.clear();
        for (int x = part.left(); x <= part.right();) {
            if (!opaque(line[x])) {
                ++x;
                continue;
            }
            const int left = x;
            while (x <= part.right() && opaque(line[x]))
                ++x;
            runs.emplace_back(left, x - 1);
        }
        if (y > part.top() && runs == bandRuns)
            continue; // the same runs from other pixels: the band goes on
        closeBand(y - 1);
        bandRuns = runs;
        bandTop = y;
    }
    closeBand(part.bottom());
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

QPixmap ContentMask::grabShaped(QWidget& window)
{
    QPixmap shot = window.grab();
    const QWindow* native = window.windowHandle();
    if (native && !native->mask().isEmpty() && window.mask().isEmpty()) {
        QPainter clear(&shot);
        clear.setCompositionMode(QPainter::CompositionMode_Clear);
        clear.setClipRegion(QRegion(QRect(QPoint(), window.size())).subtracted(native->mask()));
        clear.fillRect(QRect(QPoint(), window.size()), Qt::transparent);
    }
    return shot;
}

QRegion ContentMask::paintedRegion(QWidget& window, const QRect& area)
{
    const QRect part = area.isNull() ? window.rect() : area & window.rect();
    if (part.isEmpty())
        return {};
    // One image per thread, kept: a fresh one per paint cost more in page faults than the scan.
    thread_local QImage image;
    if (image.width() < part.width() || image.height() < part.height())
        image = QImage(part.size().expandedTo(image.size()), QImage::Format_ARGB32_Premultiplied);
    const QRect target(QPoint(), part.size());
    {
        QPainter clear(&image);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        clear.fillRect(target, Qt::transparent);
    }
    // The current mask must not hide content that has grown beyond it.
    window.render(&image, QPoint(), QRegion(part), QWidget::DrawChildren | QWidget::IgnoreMask);
    return opaqueRegion(image, target).translated(part.topLeft());
}

void ContentMask::update() { apply(m_window.rect(), paintedRegion(m_window)); }

void ContentMask::apply(const QRect& area, const QRegion& painted)
{
    QRegion region = m_region.subtracted(QRegion(area)).united(painted);
    region &= m_window.rect();
    for (QWidget* part : m_solidParts) {
        if (part->isVisible())
            region += QRect(part->mapTo(&m_window, QPoint(0, 0)), part->size());
    }
    // An empty mask would mean no mask, the whole window solid: keep one pixel instead.
    if (region.isEmpty())
        region = QRegion(0, 0, 1, 1);
    // The native window alone is shaped: a widget mask would also clip every cell's painting to
    // this many-rectangle region, which costs more than the painting itself.
    QWindow* native = m_window.windowHandle();
    if (!native)
        return; // shaped when it is first painted
    m_region = region;
    if (region != native->mask())
        native->setMask(region);
}

} // namespace tolvanik
