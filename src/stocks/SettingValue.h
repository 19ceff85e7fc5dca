#pragma once

#include <string>
#include <string_view>

namespace tolvanik {

class Statement;

// A number a user typed into a field, or the message that refuses it.
struct SettingValue {
    double value = 0;
    std::string error; // empty when the text was accepted; else names the field
    bool ok() const { return error.empty(); }
};

// Reads a price, a share count or a percentage typed by the user. Blanks around the text are
// ignored and an empty field counts as 0. Refused, with the field's caption in the message:
// text that is not a number ("成本价不是数字"), a negative value ("成本价不能为负数") and 1e9 or
// more ("成本价太大").
SettingValue ReadSettingValue(std::string_view caption, std::string_view text);

// The text without leading and trailing blanks (spaces, tabs, line breaks).
std::string_view TrimBlanks(std::string_view text);

// A stored value as the dialogs show it: numbers in general form with up to 15 significant
// digits ("10.5", "1000"), text as stored, empty for NULL.
std::string StoredValueText(const Statement& st, int column);

} // namespace tolvanik
