#include "desktop/gui/ContentMask.h"

#include <QAbstractItemView>
#include <QBitmap>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QTimer>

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
    connect(model, &QAbstractItemModel::dataChanged, this, reshape);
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
    case QEvent::Resize:
    case QEvent::Show:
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
    if (m_pending)
        return;
    m_pending = true;
    // After the views have laid out the change, once for any number of changes.
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            update();
    });
}

QRegion ContentMask::paintedRegion(QWidget& window)
{
    if (window.width() <= 0 || window.height() <= 0)
        return {};
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The current mask must not hide content that has grown beyond it.
    window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    const QImage alpha = image.createAlphaMask(Qt::ThresholdAlphaDither | Qt::NoOpaqueDetection);
    return QRegion(QBitmap::fromImage(alpha));
}

void ContentMask::update()
{
    m_pending = false;
    QRegion region = paintedRegion(m_window);
    for (QWidget* part : m_solidParts) {
        if (part->isVisible())
            region += QRect(part->mapTo(&m_window, QPoint(0, 0)), part->size());
    }
    // An empty mask would mean no mask, the whole window solid: keep one pixel instead.
    if (region.isEmpty())
        region = QRegion(0, 0, 1, 1);
    if (region != m_window.mask())
        m_window.setMask(region);
}

} // namespace tolvanik
