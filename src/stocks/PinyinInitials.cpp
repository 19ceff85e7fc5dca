/*
 * Turns a UTF-8 name into pinyin initials. Each character is converted to GBK, and when it becomes
 * a two-byte code inside one of the ranges below, it is replaced by that range's letter. ASCII,
 * stray bytes and all other characters are copied as they are.
 */
#include "stocks/PinyinInitials.h"

#include "quotes/TextEncoding.h"

#include <array>

namespace tolvanik {

namespace {

struct InitialRange {
    unsigned first;
    unsigned last;
    char letter;
};

// GB2312 orders its level-1 characters by pinyin; these ranges follow each other without gaps.
constexpr std::array<InitialRange, 23> kRanges = { {
    { 0xB0A1, 0xB0C4, 'A' },
    { 0xB0C5, 0xB2C0, 'B' },
    { 0xB2C1, 0xB4ED, 'C' },
    { 0xB4EE, 0xB6E9, 'D' },
    { 0xB6EA, 0xB7A1, 'E' },
    { 0xB7A2, 0xB8C0, 'F' },
    { 0xB8C1, 0xB9FD, 'G' },
    { 0xB9FE, 0xBBF6, 'H' },
    { 0xBBF7, 0xBFA5, 'J' },
    { 0xBFA6, 0xC0AB, 'K' },
    { 0xC0AC, 0xC2E7, 'L' },
    { 0xC2E8, 0xC4C2, 'M' },
    { 0xC4C3, 0xC5B5, 'N' },
    { 0xC5B6, 0xC5BD, 'O' },
    { 0xC5BE, 0xC6D9, 'P' },
    { 0xC6DA, 0xC8BA, 'Q' },
    { 0xC8BB, 0xC8F5, 'R' },
    { 0xC8F6, 0xCBF9, 'S' },
    { 0xCBFA, 0xCDD9, 'T' },
    { 0xCDDA, 0xCEF3, 'W' },
    { 0xCEF4, 0xD1B8, 'X' },
    { 0xD1B9, 0xD4D0, 'Y' },
    { 0xD4D1, 0xD7F9, 'Z' },
} };

// Linear search; 0 means the code lies outside every range. No code yields I, U or V.
char letterFor(unsigned code)
{
    for (const auto& r : kRanges) {
        if (code >= r.first && code <= r.last)
            return r.letter;
    }
    return 0;
}

} // namespace

std::string PinyinInitials(std::string_view utf8Name)
{
    std::string out;
    out.reserve(utf8Name.size());
    std::size_t i = 0;
    while (i < utf8Name.size()) {
        std::size_t len = Utf8SequenceLength(static_cast<unsigned char>(utf8Name[i]));
        // A sequence cut off at the end is shortened to what remains; Utf8ToGbk refuses it, so its
        // bytes are copied.
        if (i + len > utf8Name.size())
            len = utf8Name.size() - i;
        std::string_view ch = utf8Name.substr(i, len);
        i += len;
        if (len == 1) {
            out += ch;
            continue;
        }
        auto gbk = Utf8ToGbk(ch);
        if (gbk && gbk->size() == 2) {
            // Lead times 256 plus trail: bytes B0 C5 give 0xB0C5, the first code of the 'B' range.
            unsigned code = static_cast<unsigned char>((*gbk)[0]) * 256u + static_cast<unsigned char>((*gbk)[1]);
            if (char letter = letterFor(code)) {
                out += letter;
                continue;
            }
        }
        out += ch;
    }
    return out;
}

} // namespace tolvanik
