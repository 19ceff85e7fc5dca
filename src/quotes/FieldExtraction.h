#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvanik {

// 1-based byte position of the n-th occurrence of the separator (n <= 0 counts as 1), or 0.
int FindNthSeparator(std::string_view text, std::string_view separator, int n);

// Field n of the text (numbered from 1): the text between the (n-1)-th and the n-th separator,
// the text after the last separator for the field that follows it, and empty text when the
// text has no separator at all or fewer than n-1 of them.
std::string ExtractField(std::string_view text, std::string_view separator, int n);

// All fields of a line at once, with the same numbering and results as ExtractField for a
// one-character separator; a line is cut once instead of being rescanned for every field.
class FieldSplitter final {
public:
    FieldSplitter() = default;
    FieldSplitter(std::string_view text, char separator, int maxFields = 0) { reset(text, separator, maxFields); }
    // maxFields > 0 stops after that many fields: the rest of the line is not cut, and fields
    // after it read as empty. Readers that need the first fields only save the work.
    void reset(std::string_view text, char separator, int maxFields = 0);
    std::string_view field(int n) const;
    int count() const { return static_cast<int>(m_fields.size()); }

private:
    std::vector<std::string_view> m_fields;
};

} // namespace tolvanik
