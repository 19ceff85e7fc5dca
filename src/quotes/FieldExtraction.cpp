/*
 * Splits delimited text into fields numbered from 1, either one field per call by counting
 * separators from the start, or a whole line at once into views that point into the given text,
 * which must outlive the splitter.
 */
#include "quotes/FieldExtraction.h"

namespace tolvanik {

int FindNthSeparator(std::string_view text, std::string_view separator, int n)
{
    if (separator.empty())
        return 0;
    int count = 0;
    std::size_t from = 0;
    std::size_t found = std::string_view::npos;
    while ((found = text.find(separator, from)) != std::string_view::npos) {
        ++count;
        // With n <= 0 the first match already meets count >= n. Example: "," with n 2 in "a,b,c"
        // is found at index 3, giving 4.
        if (count >= n)
            return static_cast<int>(found) + 1;
        from = found + separator.size();
    }
    return 0;
}

std::string ExtractField(std::string_view text, std::string_view separator, int n)
{
    // Traced on "a,b,c" with ",": n 2 gives before 2, after 4, field "b"; n 1 gives before 2,
    // after 2, field "a"; n 3 gives before 4, after 0, field "c"; n 4 gives 0 and 0, empty text.
    const int before = FindNthSeparator(text, separator, n - 1);
    const int after = FindNthSeparator(text, separator, n);
    const int len = static_cast<int>(separator.size());
    if (before >= after && after != 0)
        return std::string(text.substr(0, static_cast<std::size_t>(before - 1)));
    if (after < before)
        return std::string(text.substr(static_cast<std::size_t>(before + len - 1)));
    const int count = after - before - len;
    if (count <= 0)
        return {};
    return std::string(text.substr(static_cast<std::size_t>(before + len - 1), static_cast<std::size_t>(count)));
}

void FieldSplitter::reset(std::string_view text, char separator, int maxFields)
{
    m_fields.clear();
    std::size_t start = 0;
    std::size_t found = text.find(separator);
    if (found == std::string_view::npos)
        return; // with no separator every field is empty
    const std::size_t limit = maxFields > 0 ? static_cast<std::size_t>(maxFields) : std::string_view::npos;
    while (found != std::string_view::npos) {
        m_fields.push_back(text.substr(start, found - start));
        // The field is added before the check, so maxFields 2 on "a,b,c" keeps "a" and "b".
        if (m_fields.size() >= limit)
            return;
        start = found + 1;
        found = text.find(separator, start);
    }
    m_fields.push_back(text.substr(start));
}

std::string_view FieldSplitter::field(int n) const
{
    // Field numbers at or below zero read as field 1, as in ExtractField.
    if (n <= 0)
        n = 1;
    if (n > static_cast<int>(m_fields.size()))
        return {};
    return m_fields[static_cast<std::size_t>(n - 1)];
}

} // namespace tolvanik
