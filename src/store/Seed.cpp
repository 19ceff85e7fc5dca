/*
 * Fills a newly created database from the embedded stock CSV. After skipping the header, each data
 * line becomes one t_gp row: the code is the market prefix taken from ts_code plus the symbol,
 * together with the name, the industry column and PinyinInitials of the name. Lines that are
 * blank, have fewer than five cells or carry an unknown market suffix are skipped. Four fixed
 * index rows then go into t_ss_dp.
 */
#include "store/Seed.h"

#include "stocks/PinyinInitials.h"
#include "store/Database.h"
#include "store/EmbeddedResources.h"

#include <string>
#include <vector>

namespace tolvanik {

namespace {

// The line is split on every comma: "a,,b" gives three cells, and a trailing comma gives a final
// empty cell.
std::vector<std::string_view> splitCsvLine(std::string_view line)
{
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    while (true) {
        auto comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            cells.push_back(line.substr(start));
            break;
        }
        cells.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    return cells;
}

// For example, "000001.SZ" gives "sz". Any other suffix gives an empty prefix, and the line is
// then skipped.
std::string marketPrefix(std::string_view tsCode)
{
    if (tsCode.ends_with(".SH"))
        return "sh";
    if (tsCode.ends_with(".SZ"))
        return "sz";
    if (tsCode.ends_with(".BJ"))
        return "bj";
    return {};
}

} // namespace

void SeedDatabase(Database& db)
{
    std::string_view csv = embedded::kStockBasicCsv;
    if (csv.starts_with("\xEF\xBB\xBF"))
        csv.remove_prefix(3);

    // Columns: ts_code,symbol,name,area,industry,list_date
    auto insert = db.prepare("INSERT INTO t_gp(code, name, class, py) VALUES(?, ?, ?, ?)");
    // The first non-empty line is the header and is skipped.
    bool header = true;
    std::size_t pos = 0;
    while (pos < csv.size()) {
        auto end = csv.find('\n', pos);
        if (end == std::string_view::npos)
            end = csv.size();
        std::string_view line = csv.substr(pos, end - pos);
        // When the last line has no newline, end equals the size and pos moves past it, which ends
        // the loop.
        pos = end + 1;
        // A trailing '\r' is removed, so CRLF lines read the same as LF lines.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (header) {
            header = false;
            continue;
        }
        auto cells = splitCsvLine(line);
        // The industry sits in cells[4], so shorter lines are skipped.
        if (cells.size() < 5)
            continue;
        std::string prefix = marketPrefix(cells[0]);
        if (prefix.empty())
            continue;
        // The code joins prefix and symbol, so "000001.SZ" with symbol "000001" becomes
        // "sz000001". execute resets the statement for the next line.
        insert.bind(1, prefix + std::string(cells[1]))
            .bind(2, cells[2])
            .bind(3, cells[4])
            .bind(4, PinyinInitials(cells[2]))
            .execute();
    }

    // The other columns start as NULL and zeros.
    auto index = db.prepare("INSERT INTO t_ss_dp(code, name, zs, lzs, lds, cps) VALUES(?, ?, NULL, 0, 0, 0)");
    const std::pair<const char*, const char*> indices[]
        = { { "sh000001", "上证" }, { "sz399001", "深证" }, { "sz399005", "中小" }, { "sz399006", "创业" } };
    for (const auto& [code, name] : indices)
        index.bind(1, code).bind(2, name).execute();
}

} // namespace tolvanik
