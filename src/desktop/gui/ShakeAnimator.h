#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

namespace tolvanik {

// Shakes a window on the GUI thread without blocking it: each step moves the window by a few
// pixels and a timer waits before the next. Requests queue and play one after another; every
// move is relative, so the window ends where it was, even if it was moved meanwhile.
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
    QTimer m_pause;
    int m_step = 0;
    int m_queued = 0;
    bool m_shaking = false;
};

} // namespace tolvanik
