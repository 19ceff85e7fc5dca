/*
 * Shows information, error and yes/no boxes, or hands them to a test hook when one is set. The
 * hook lives in a function-local static shared by all calls. Real boxes are shown with show(), not
 * exec(), and delete themselves on close. Callbacks run from the box's finished signal, with the
 * box as context, so they cannot outlive it.
 */
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>

namespace tolvanik {

namespace {

MessageBox::Hook& hook()
{
    static MessageBox::Hook h;
    return h;
}

QString appTitle()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Tolvanik") : name;
}

QMessageBox* openBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons)
{
    auto* box = new QMessageBox(icon, title, text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Every text the user reads is Chinese, the buttons' too.
    const std::pair<QMessageBox::StandardButton, const char*> captions[]
        = { { QMessageBox::Ok, "确定" }, { QMessageBox::Yes, "是" }, { QMessageBox::No, "否" } };
    for (const auto& [button, caption] : captions) {
        if (QAbstractButton* b = box->button(button))
            b->setText(QString::fromUtf8(caption));
    }
    // With a parent, only that window is blocked; without one, the whole application is.
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Above the always-on-top floating windows, or a modal box could sit beneath them unreachable.
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // show() returns at once, so callers must not expect an answer on return.
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace

void MessageBox::setHook(Hook h) { hook() = std::move(h); }

void MessageBox::clearHook() { hook() = nullptr; }

void MessageBox::information(QWidget* parent, const QString& text)
{
    if (hook()) {
        hook()({ Kind::Information, appTitle(), text });
        return;
    }
    openBox(parent, QMessageBox::Information, appTitle(), text, QMessageBox::Ok);
}

void MessageBox::critical(QWidget* parent, const QString& text) { critical(parent, text, {}); }

void MessageBox::critical(QWidget* parent, const QString& text, std::function<void()> onClosed)
{
    if (hook()) {
        hook()({ Kind::Critical, appTitle(), text });
        // With a hook there is nothing to wait for, so onClosed runs before critical returns.
        if (onClosed)
            onClosed();
        return;
    }
    QMessageBox* box = openBox(parent, QMessageBox::Critical, appTitle(), text, QMessageBox::Ok);
    if (onClosed)
        QObject::connect(box, &QMessageBox::finished, box, [onClosed = std::move(onClosed)](int) { onClosed(); });
}

void MessageBox::confirm(QWidget* parent, const QString& text, std::function<void()> onYes)
{
    const QString title = QStringLiteral("确认信息");
    if (hook()) {
        // Only a Yes returned by the hook runs onYes.
        if (hook()({ Kind::Question, title, text }) == QMessageBox::Yes && onYes)
            onYes();
        return;
    }
    QMessageBox* box = openBox(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so Enter does not confirm by accident.
    box->setDefaultButton(QMessageBox::No);
    QObject::connect(box, &QMessageBox::finished, box, [box, onYes = std::move(onYes)](int) {
        // Escape or closing the window leaves no Yes button clicked, so onYes does not run.
        if (box->standardButton(box->clickedButton()) == QMessageBox::Yes && onYes)
            onYes();
    });
}

} // namespace tolvanik
