#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>

class QWidget;

namespace tolvanik {

// Lets the system move a frameless window with the mouse when one of its parts is pressed.
class WindowMover final : public QObject {
    Q_OBJECT

public:
    explicit WindowMover(QWidget& window);

    // Presses of `atOnce` buttons on `part` start the move at once. Presses of `onDrag` buttons
    // start it only when the pointer moves by the drag distance, so a double-click still arrives.
    void watch(QWidget* part, Qt::MouseButtons atOnce, Qt::MouseButtons onDrag = Qt::NoButton);

signals:
    // A move was handed to the window system (which may refuse it, e.g. offscreen).
    void moveRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Buttons {
        Qt::MouseButtons atOnce;
        Qt::MouseButtons onDrag;
    };
    void startMove();

    QWidget& m_window;
    QHash<QObject*, Buttons> m_parts;
    QObject* m_dragPart = nullptr;
    QPoint m_pressPos;
    // A press that a part ignores travels on to its parents; it starts one move only.
    quint64 m_lastPressTime = 0;
};

} // namespace tolvanik
