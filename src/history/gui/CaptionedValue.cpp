/*
 * Puts a caption label and a value label, which starts at "0.0" and is named valueName with the
 * caption named valueName plus "Caption", side by side in a strip, and returns both.
 */
#include "history/gui/CaptionedValue.h"

#include <QBoxLayout>
#include <QLabel>

namespace tolvanik {

CaptionedValue AddCaptionedValue(QBoxLayout* strip, const QString& caption, const QString& valueName)
{
    CaptionedValue pair;
    pair.caption = new QLabel(caption);
    pair.caption->setObjectName(valueName + QStringLiteral("Caption"));
    pair.value = new QLabel(QStringLiteral("0.0"));
    pair.value->setObjectName(valueName);
    // The minimum width keeps the strip from shifting when the value text grows from "0.0".
    pair.value->setMinimumWidth(44);
    strip->addWidget(pair.caption);
    strip->addWidget(pair.value);
    return pair;
}

} // namespace tolvanik
