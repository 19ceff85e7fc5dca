#pragma once

#include <QObject>
#include <QRegion>

class QAbstractItemView;
class QWidget;

namespace tolvanik {

// Shapes a see-through window to what it paints, as a colour-keyed window is: the window's mask
// is the set of pixels its content draws, so everywhere else the window is neither seen nor
// clickable, with or without a compositing window manager. Recomputed once per turn of the event
// loop after the content or the size changed.
class ContentMask final : public QObject {
    Q_OBJECT

public:
    explicit ContentMask(QWidget& window);

    // Its rows, values and columns are content: a change reshapes the window.
    void watch(QAbstractItemView* view);
    // Parts that are always solid (the icon), whatever their pixels.
    void addSolidPart(QWidget* part) { m_solidParts.push_back(part); }

    void schedule();
    // Recomputes the mask now.
    void update();

    // The pixels the window's content draws when rendered on nothing, in window coordinates.
    static QRegion paintedRegion(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    std::vector<QWidget*> m_solidParts;
    bool m_pending = false;
};

} // namespace tolvanik
