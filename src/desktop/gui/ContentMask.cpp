#include "desktop/gui/ContentMask.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QTimer>
#include <QWindow>

#include <vector>

namespace tolvanik {

ContentMask::ContentMask(QWidget& window)
    : QObject(&window)
    , m_window(window)
{
    window.installEventFilter(this);
}

void ContentMask::watch(QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    const auto reshape = [this] { schedule(); };
    connect(model, &QAbstractItemModel::modelReset, this, reshape);
    // New values reshape only where their rows show, if they show at all.
    connect(model, &QAbstractItemModel::dataChanged, this, [this, view](const QModelIndex& tl, const QModelIndex& br) {
        const QRect area = changedRowsArea(view, tl.row(), br.row());
        if (!area.isEmpty())
            scheduleArea(area);
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, reshape);
    connect(model, &QAbstractItemModel::rowsRemoved, this, reshape);
    connect(model, &QAbstractItemModel::layoutChanged, this, reshape);
    if (auto* table = qobject_cast<QTableView*>(view)) {
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, reshape);
        connect(table->horizontalHeader(), &QHeaderView::geometriesChanged, this, reshape);
    }
    if (view->selectionModel())
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, reshape);
    view->viewport()->installEventFilter(this);
}

bool ContentMask::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::UpdateRequest:
        // Shaped just before the new content is painted, so the window system gets both at once:
        // no moment shows new text through an old shape (black where the old text was).
        if (watched == &m_window && m_pending)
            update();
        break;
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
        schedule();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ContentMask::schedule()
{
    m_whole = true;
    scheduleArea({});
}

void ContentMask::scheduleArea(const QRect& area)
{
    m_area |= area;
    if (m_pending)
        return;
    m_pending = true;
    // After the views have laid out the change, once for any number of changes.
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            update();
    });
}

QRect ContentMask::changedRowsArea(QAbstractItemView* view, int first, int last) const
{
    const QAbstractItemModel* model = view->model();
    if (!model || first < 0 || last < first || model->columnCount() == 0 || !view->isVisible())
        return {};
    QRect rows;
    if (auto* table = qobject_cast<QTableView*>(view)) {
        const int top = table->rowViewportPosition(first);
        const int bottom = table->rowViewportPosition(last) + table->rowHeight(last);
        rows = QRect(0, top, view->viewport()->width(), bottom - top);
    } else {
        rows = view->visualRect(model->index(first, 0)) | view->visualRect(model->index(last, 0));
        rows.setLeft(0);
        rows.setRight(view->viewport()->width() - 1);
    }
    rows &= view->viewport()->rect();
    if (rows.isEmpty())
        return {};
    return QRect(view->viewport()->mapTo(&m_window, rows.topLeft()), rows.size());
}

QRegion ContentMask::opaqueRegion(const QImage& source)
{
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Runs of opaque pixels row by row; a row with the same runs as the one above only makes that
    // band taller. The result is the banded form QRegion keeps, so it is taken over as it is.
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> runs;
    std::vector<std::pair<int, int>> bandRuns;
    int bandTop = 0;
    const auto closeBand = [&](int bottom) {
        for (const auto& [left, right] : bandRuns)
            rects.emplace_back(QPoint(left, bandTop), QPoint(right, bottom));
    };
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        runs.clear();
        for (int x = 0; x < image.width();) {
            if (qAlpha(line[x]) < 128) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < image.width() && qAlpha(line[x]) >= 128)
                ++x;
            runs.emplace_back(left, x - 1);
        }
        if (y > 0 && runs == bandRuns)
            continue;
        closeBand(y - 1);
        bandRuns = runs;
        bandTop = y;
    }
    closeBand(image.height() - 1);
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
    QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The current mask must not hide content that has grown beyond it.
    window.render(&image, QPoint(), QRegion(part), QWidget::DrawChildren | QWidget::IgnoreMask);
    return opaqueRegion(image).translated(part.topLeft());
}

void ContentMask::update()
{
    m_pending = false;
    const bool whole = m_whole || m_region.isEmpty();
    const QRect area = m_area;
    m_whole = false;
    m_area = {};
    QRegion region;
    if (whole) {
        region = paintedRegion(m_window);
    } else {
        const QRect part = area & m_window.rect();
        region = m_region.subtracted(QRegion(part)).united(paintedRegion(m_window, part));
    }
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
        return; // shaped when it is shown
    m_region = region;
    if (region != native->mask())
        native->setMask(region);
}

} // namespace tolvanik
