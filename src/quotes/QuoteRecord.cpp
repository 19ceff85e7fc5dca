/*
 * Helpers that take a quote answer apart. They cut the text into lines, read the code a line names
 * in front of its '=', and parse numbers through ParseDecimal.
 */
#include "quotes/QuoteRecord.h"

#include "store/Number.h"

namespace tolvanik {

std::vector<std::string_view> SplitQuoteLines(std::string_view text)
{
    // Everything from the first zero byte on is dropped, so "a\nb\0c" splits as "a", "b".
    if (auto zero = text.find('\0'); zero != std::string_view::npos)
        text = text.substr(0, zero);
    std::vector<std::string_view> lines;
    // Without any CR, only LF is searched for; once one CR appears, every CR and every LF ends a
    // line.
    const bool hasCr = text.find('\r') != std::string_view::npos;
    std::size_t start = 0;
    const std::size_t n = text.size();
    while (start < n) {
        std::size_t end = hasCr ? text.find_first_of("\r\n", start) : text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        // A CR directly followed by LF counts as one break: "a\r\nb" gives "a", "b" with no empty
        // line between them.
        if (text[end] == '\r' && start < n && text[start] == '\n')
            ++start;
    }
    return lines;
}

std::string_view NamedCode(std::string_view line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    if (line.size() < 3 || (line[0] != 'v' && line[0] != 'V') || line[1] != '_')
        return {};
    std::size_t eq = line.find('=');
    std::size_t tilde = line.find('~');
    // There must be an '=', no '~' before it (else the '=' lies inside the fields), and at least
    // one character between "v_" and the '='.
    if (eq == std::string_view::npos || (tilde != std::string_view::npos && tilde < eq) || eq <= 2)
        return {};
    std::string_view code = line.substr(2, eq - 2);
    for (char c : code) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || (c >= 'A' && c <= 'Z');
        if (!ok)
            return {};
    }
    // The letters keep the case they were written in; matchLines lower-cases them before
    // comparing.
    return code;
}

std::optional<double> ParseNumber(std::string_view text) { return ParseDecimal(text); }

} // namespace tolvanik
