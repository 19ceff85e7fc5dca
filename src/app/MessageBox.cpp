/*
 * Shows the application's message boxes through QMessageBox unless a process-wide hook is set;
 * then each box goes to the hook as its kind, title and text and nothing is shown.
 */
#include "app/MessageBox.h"

#include <QApplication>

namespace tolvanik {

namespace {

MessageBox::Hook& hook()
{
    // A function-local static, so the hook exists before any caller sets it and starts empty.
    static MessageBox::Hook h;
    return h;
}

QString appTitle()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Tolvanik") : name;
}

} // namespace

void MessageBox::setHook(Hook h)
{
    hook() = std::move(h);
}

void MessageBox::clearHook()
{
    hook() = nullptr;
}

void MessageBox::information(QWidget* parent, const QString& text)
{
    if (hook()) {
        hook()({Kind::Information, appTitle(), text});
        return;
    }
    QMessageBox::information(parent, appTitle(), text);
}

void MessageBox::critical(QWidget* parent, const QString& text)
{
    if (hook()) {
        hook()({Kind::Critical, appTitle(), text});
        return;
    }
    QMessageBox::critical(parent, appTitle(), text);
}

bool MessageBox::confirm(QWidget* parent, const QString& text)
{
    const QString title = QStringLiteral("确认信息");
    // With a hook, only a returned QMessageBox::Yes confirms; without one, No is the default
    // button.
    if (hook())
        return hook()({Kind::Question, title, text}) == QMessageBox::Yes;
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace tolvanik
