#pragma once

#include <QString>

class QBoxLayout;
class QLabel;

namespace tolvanik {

struct CaptionedValue {
    QLabel* caption = nullptr;
    QLabel* value = nullptr;
};

// Adds a caption ("5K线：") and its value label, reading "0.0" and named valueName, to a strip.
CaptionedValue AddCaptionedValue(QBoxLayout* strip, const QString& caption, const QString& valueName);

} // namespace tolvanik
