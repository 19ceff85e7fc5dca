/*
 * Reads numbers typed into setting fields, with refusals that begin with the field's caption, and
 * turns stored values back into the text the dialogs show.
 */
#include "stocks/SettingValue.h"

#include "store/Database.h"
#include "store/Number.h"

#include <cmath>

namespace tolvanik {

std::string_view TrimBlanks(std::string_view text)
{
    // Only space, tab, CR and LF count as blanks; other control characters and Unicode spaces
    // stay.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

SettingValue ReadSettingValue(std::string_view caption, std::string_view text)
{
    SettingValue r;
    switch (CheckUserValue(text, r.value)) {
    case UserValueProblem::None:
        break;
    case UserValueProblem::Blank: // an empty field counts as 0
        r.value = 0;
        break;
    case UserValueProblem::NotANumber:
        r.error = std::string(caption) + "不是数字";
        break;
    case UserValueProblem::Negative:
        r.error = std::string(caption) + "不能为负数";
        break;
    case UserValueProblem::TooLarge:
        r.error = std::string(caption) + "太大";
        break;
    }
    return r;
}

std::string StoredValueText(const Statement& st, int column)
{
    if (st.isNull(column))
        return {};
    if (st.type(column) == Statement::Type::Text)
        return st.text(column);
    // Integer columns are read as reals too, so a stored 1000 shows as "1000" through
    // FormatGeneral15.
    return FormatGeneral15(st.real(column));
}

} // namespace tolvanik
