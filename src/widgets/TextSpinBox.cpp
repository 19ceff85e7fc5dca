/*
 * Implements a spin box that keeps whatever is typed. validate accepts all input and both arrows
 * stay enabled, so stepBy does the only arithmetic, on the trimmed text read in the C locale.
 */
#include "widgets/TextSpinBox.h"

#include <QLineEdit>
#include <QLocale>

namespace tolvanik {

TextSpinBox::TextSpinBox(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
}

QString TextSpinBox::text() const { return lineEdit()->text(); }

void TextSpinBox::setText(const QString& text) { lineEdit()->setText(text); }

void TextSpinBox::stepBy(int steps)
{
    const QLocale c = QLocale::c();
    bool ok = false;
    const QString current = text().trimmed();
    // Empty text steps from 0, and text that is not a number is left as it is. A result below zero
    // becomes "0", so "0.5" stepped down gives "0" and "2.5" stepped up gives "3.5".
    const double value = current.isEmpty() ? 0.0 : c.toDouble(current, &ok);
    if (!current.isEmpty() && !ok)
        return;
    const double stepped = value + steps;
    setText(stepped < 0 ? QStringLiteral("0") : QString::number(stepped, 'g', 15));
}

QValidator::State TextSpinBox::validate(QString&, int&) const { return QValidator::Acceptable; }

QAbstractSpinBox::StepEnabled TextSpinBox::stepEnabled() const { return StepUpEnabled | StepDownEnabled; }

} // namespace tolvanik
