/*
 * Starts a system move of a frameless window from presses on watched parts. watch records each
 * part's button sets and filters its events. eventFilter either moves at once, or remembers the
 * press and moves once the pointer travels the drag distance with the button held.
 */
#include "widgets/WindowMover.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tolvanik {

WindowMover::WindowMover(QWidget& window)
    : QObject(&window)
    , m_window(window)
{
}

void WindowMover::watch(QWidget* part, Qt::MouseButtons atOnce, Qt::MouseButtons onDrag)
{
    m_parts.insert(part, { atOnce, onDrag });
    part->installEventFilter(this);
    // Forgets a part when it is destroyed, so the map keeps no key of a destroyed object.
    connect(part, &QObject::destroyed, this, [this, part] { m_parts.remove(part); });
}

bool WindowMover::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = m_parts.constFind(watched);
    if (it == m_parts.constEnd())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A zero timestamp never counts as a repeat, so presses without one are each handled.
        if (e->timestamp() != 0 && e->timestamp() == m_lastPressTime)
            break;
        m_lastPressTime = e->timestamp();
        // atOnce is tested first, so a button in both sets starts the move at once.
        if (it->atOnce & e->button()) {
            startMove();
        } else if (it->onDrag & e->button()) {
            m_dragPart = watched;
            m_pressPos = e->globalPosition().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_dragPart == watched && (e->buttons() & it->onDrag)
            && (e->globalPosition().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the move, so one drag starts one move.
            m_dragPart = nullptr;
            startMove();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        m_dragPart = nullptr;
        break;
    default:
        break;
    }
    // The part still sees the press (the floating grid selects the row under it).
    return false;
}

void WindowMover::startMove()
{
    if (QWindow* handle = m_window.windowHandle())
        handle->startSystemMove();
    emit moveRequested();
}

} // namespace tolvanik
