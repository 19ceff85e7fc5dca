#pragma once

#include <QObject>

namespace tolvanik {

// Dialogs and message boxes open above the always-on-top floating windows and take the focus;
// otherwise a modal box could open beneath them, out of reach, and hold the program. Installed
// once on the application, it covers every dialog, wherever it is made.
class DialogsOnTop final : public QObject {
    Q_OBJECT

public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace tolvanik
