#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

class QWidget;

namespace tolvanik {

// Shakes a window on the GUI thread without blocking it: each step moves the window by a few
// pixels and a timer waits before the next. Requests queue and play one after another. Every
// step goes to a position reckoned from where the shake began, so the window ends where it
// started even where the window manager held it back (at the screen's top edge).
class ShakeAnimator final : public QObject {
    Q_OBJECT

public:
    explicit ShakeAnimator(QWidget& target);

    // Queues one shake; returns at once.
    void request();
    bool isShaking() const { return m_shaking; }
    // Shakes queued behind the one playing.
    int queued() const { return m_queued; }
    // Forgets the queued shakes; the one playing ends where it started.
    void dropQueued() { m_queued = 0; }

signals:
    void finished();

private:
    void begin();
    void step();

    QWidget& m_target;
    QPoint m_origin;
    QTimer m_pause;
    int m_step = 0;
    int m_queued = 0;
    bool m_shaking = false;
};

} // namespace tolvanik
