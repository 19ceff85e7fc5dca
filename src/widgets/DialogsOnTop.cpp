#include "widgets/DialogsOnTop.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace tolvanik {

void DialogsOnTop::install()
{
    static DialogsOnTop* filter = nullptr;
    if (filter)
        return;
    filter = new DialogsOnTop(qApp);
    qApp->installEventFilter(filter);
}

bool DialogsOnTop::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Polish && type != QEvent::Show) || !watched->isWidgetType())
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow())
        return false;
    if (type == QEvent::Polish) {
        // Polished before its native window exists, so the flag costs no second window.
        if (!dialog->testAttribute(Qt::WA_WState_Visible))
            dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        return false;
    }
    // Raised and activated once the window system has it.
    QTimer::singleShot(0, dialog, [target = QPointer<QDialog>(dialog)] {
        if (target && target->isVisible()) {
            target->raise();
            target->activateWindow();
        }
    });
    return false;
}

} // namespace tolvanik
