#pragma once

#include <QAbstractSpinBox>

namespace tolvanik {

// A spin box whose value is the text as typed: the arrows step a number by one, any other text
// stays as it is, for the form to check when it is confirmed.
class TextSpinBox final : public QAbstractSpinBox {
public:
    explicit TextSpinBox(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;
};

} // namespace tolvanik
