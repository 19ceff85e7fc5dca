#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace tolvanik {

// Every dialog box of the program goes through here, so tests can answer and observe them.
// Boxes open without a nested event loop: the call returns at once and ticks go on meanwhile.
class MessageBox final {
public:
    enum class Kind { Information, Critical, Question };
    struct Shown {
        Kind kind;
        QString title;
        QString text;
    };
    // A test hook: receives every box instead of showing it and returns the answer.
    using Hook = std::function<QMessageBox::StandardButton(const Shown&)>;
    static void setHook(Hook hook);
    static void clearHook();

    static void information(QWidget* parent, const QString& text);
    static void critical(QWidget* parent, const QString& text);
    // The same; onClosed runs once the user has answered the box.
    static void critical(QWidget* parent, const QString& text, std::function<void()> onClosed);
    // A Yes/No question titled "确认信息"; onYes runs only for Yes, any other answer ends silently.
    static void confirm(QWidget* parent, const QString& text, std::function<void()> onYes);
};

} // namespace tolvanik
