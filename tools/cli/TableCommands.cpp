/*
 * Renders watch-list and index rows from the database as text. printTable prints any query as a
 * tab-separated header followed by its rows, while the two terminal views lay out fixed columns
 * with pad. Every cell goes through cell, which keeps text values as stored and rewrites numeric
 * ones in their shortest form, so both kinds of output print a given number the same way.
 */
#include "TableCommands.h"

#include "store/Database.h"

#include <cstdio>
#include <sqlite3.h>
#include <string>

namespace tolvanik::cli {

namespace {

// Numbers in their shortest form ("35", "10.2"), NULL as empty text.
std::string cell(const Statement& st, int column)
{
    // NULL is checked before either conversion, so it always prints as empty text.
    if (st.isNull(column))
        return {};
    const double v = st.real(column);
    const std::string t = st.text(column);
    // Text columns come back as they are; numeric ones are reformatted.
    char* end = nullptr;
    // strtod decides the kind: a value counts as numeric only when its whole text parses. So "35"
    // is reformatted, while "abc" or "12 lots" stops early, leaves end on a non-null character and
    // is returned unchanged; empty text is also returned as it is.
    std::strtod(t.c_str(), &end);
    if (t.empty() || (end && *end))
        return t;
    char buf[64];
    // %.15g drops trailing zeros and a bare decimal point, so a stored 35.0 prints as "35" and
    // 10.20 as "10.2", with at most 15 significant digits.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

void printTable(Database& db, std::ostream& out, const char* sql)
{
    auto st = db.prepare(sql);
    // The header line uses the statement's column names in select order, so each header sits above
    // its own cells.
    for (int c = 0; c < st.columnCount(); ++c)
        out << (c ? "\t" : "") << st.columnName(c);
    out << "\n";
    while (st.step()) {
        for (int c = 0; c < st.columnCount(); ++c)
            out << (c ? "\t" : "") << cell(st, c);
        out << "\n";
    }
}

// Pads by display columns: CJK characters take two.
std::string pad(const std::string& s, int width)
{
    // Display columns are counted from UTF-8 lead bytes: ASCII counts one, a three-byte sequence
    // with a lead byte of 0xE3 or above counts two, and every other sequence counts one. For
    // example "代码" is six bytes but four columns, so padding it to 10 appends six spaces; text
    // already at or past width is returned as it is, never cut.
    int cols = 0;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++cols;
            ++i;
        } else if ((c & 0xF0) == 0xE0) {
            // "↑", "↓" and "●" are narrow in most terminals; CJK ideographs are wide.
            const bool wide = c >= 0xE3;
            cols += wide ? 2 : 1;
            i += 3;
        } else {
            ++cols;
            // A continuation or invalid byte met here advances one byte and counts one column, so
            // malformed text still ends the loop.
            i += (c & 0xE0) == 0xC0 ? 2 : ((c & 0xF8) == 0xF0 ? 4 : 1);
        }
    }
    std::string out = s;
    for (int k = cols; k < width; ++k)
        out += ' ';
    return out;
}

} // namespace

void PrintWatchList(Database& db, std::ostream& out)
{
    printTable(db, out,
        "SELECT id, code, name, \"check\", check1, cbj, cygf, jg, dp, zxj, lr, lzs, lds, cps, qs, tb"
        " FROM t_ss ORDER BY id");
}

void PrintIndices(Database& db, std::ostream& out)
{
    printTable(db, out, "SELECT code, name, zs, zde, zdf, scj, lzs, lds, cps FROM t_ss_dp ORDER BY id");
}

void PrintWatchTable(Database& db, std::ostream& out)
{
    auto st = db.prepare("SELECT code, name, \"check\", zxj, zdf, lr, lzs, lds, cps, qs, tb, jg, dp"
                         " FROM t_ss ORDER BY id");
    out << pad("代码", 10) << pad("名称", 10) << pad("最新价", 10) << pad("涨跌幅", 8) << pad("利润", 12)
        << pad("涨", 4) << pad("跌", 4) << pad("平", 4) << pad("趋势", 6) << pad("预警", 6) << pad("涨过", 9)
        << "跌破\n";
    while (st.step()) {
        // When the check column (index 2) is zero, the latest-price cell shows "(off)" instead of
        // the price; the other cells follow the select list one for one.
        out << pad(cell(st, 0), 10) << pad(cell(st, 1), 10) << pad(st.integer(2) ? cell(st, 3) : "(off)", 10)
            << pad(cell(st, 4), 8) << pad(cell(st, 5), 12) << pad(cell(st, 6), 4) << pad(cell(st, 7), 4)
            << pad(cell(st, 8), 4) << pad(cell(st, 9), 6) << pad(cell(st, 10), 6) << pad(cell(st, 11), 9)
            << cell(st, 12) << "\n";
    }
}

void PrintIndexStrip(Database& db, std::ostream& out)
{
    auto st = db.prepare("SELECT name, zs, zdf, lzs, lds, cps FROM t_ss_dp ORDER BY id");
    out << "\n";
    while (st.step()) {
        // The "%" is appended before padding, so it counts within the width of 9; the strip opens
        // with a blank line that sets it apart from the table above.
        out << pad(cell(st, 0), 6) << pad(cell(st, 1), 10) << pad(cell(st, 2) + "%", 9) << "连涨 "
            << pad(cell(st, 3), 4) << "连跌 " << pad(cell(st, 4), 4) << "持平 " << cell(st, 5) << "\n";
    }
}

} // namespace tolvanik::cli
