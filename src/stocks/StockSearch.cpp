/*
 * Searches t_gp for stocks whose code, name, class or pinyin initials contain the typed text,
 * either all at once or page by page in id order. It also fills the py column of initials that the
 * search matches. Typed text is trimmed and turned into a LIKE pattern whose wildcards are escaped
 * to suit the ESCAPE clause.
 */
#include "stocks/StockSearch.h"

#include "stocks/PinyinInitials.h"
#include "store/Database.h"

#include <algorithm>

namespace tolvanik {

std::string TrimSearchText(std::string_view text)
{
    // Every byte up to 0x20, and DEL, counts as blank; UTF-8 bytes (0x80 and above) are kept.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// Escapes %, _ and backslash so they match literally: 5% becomes %5\%%. Empty text gives %%, which
// matches every non-NULL value.
std::string ContainsPattern(std::string_view text)
{
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

namespace {

// Where a stock's code, name, class or initials contain ?1.
constexpr const char* kMatches = "(code LIKE ?1 ESCAPE '\\' OR name LIKE ?1 ESCAPE '\\' OR class LIKE ?1 ESCAPE '\\'"
                                 " OR py LIKE ?1 ESCAPE '\\')";

} // namespace

struct StockSearchPager::Query {
    Statement statement;
};

StockSearchPager::StockSearchPager(Database& db)
    : m_query(std::make_unique<Query>(Query { db.prepare(std::string("SELECT id, code, name, class FROM t_gp WHERE ")
        + kMatches + " AND id > ?2 ORDER BY id LIMIT ?3") }))
{
}

StockSearchPager::~StockSearchPager() = default;

// afterId is the last id already shown; the page holds at most limit rows past it, in id order.
// The one prepared statement is reset before binding and after reading; py is left empty.
std::vector<StockRow> StockSearchPager::page(std::string_view text, std::int64_t afterId, int limit)
{
    Statement& st = m_query->statement;
    st.reset();
    st.bind(1, ContainsPattern(TrimSearchText(text))).bind(2, afterId).bind(3, limit);
    std::vector<StockRow> rows;
    rows.reserve(static_cast<std::size_t>(std::max(limit, 0)));
    while (st.step())
        rows.push_back({ st.integer(0), st.text(1), st.text(2), st.text(3), {} });
    st.reset();
    return rows;
}

std::vector<StockRow> SearchStocks(Database& db, std::string_view text)
{
    const std::string pattern = ContainsPattern(TrimSearchText(text));
    auto st = db.prepare(std::string("SELECT id, code, name, class, py FROM t_gp WHERE ") + kMatches);
    st.bind(1, pattern);
    std::vector<StockRow> rows;
    while (st.step())
        rows.push_back({ st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4) });
    return rows;
}

namespace {

// Writes every row in one transaction and returns how many rows it was given, not how many the
// UPDATE changed.
int updateInitials(Database& db, const std::vector<std::pair<std::int64_t, std::string>>& rows)
{
    Transaction tx(db);
    auto update = db.prepare("UPDATE t_gp SET py = ?1 WHERE id = ?2");
    for (const auto& [id, name] : rows)
        update.bind(1, PinyinInitials(name)).bind(2, id).execute();
    tx.commit();
    return static_cast<int>(rows.size());
}

} // namespace

// Ids with no row are left out. Every name is read before updateInitials writes, so no SELECT on
// t_gp is still stepping during the updates.
int UpdatePinyinInitials(Database& db, const std::vector<std::int64_t>& ids)
{
    std::vector<std::pair<std::int64_t, std::string>> rows;
    auto one = db.prepare("SELECT id, name FROM t_gp WHERE id = ?1");
    for (auto id : ids) {
        one.bind(1, id);
        if (one.step())
            rows.emplace_back(one.integer(0), one.text(1));
        one.reset();
    }
    return updateInitials(db, rows);
}

int UpdateAllPinyinInitials(Database& db)
{
    std::vector<std::pair<std::int64_t, std::string>> rows;
    auto all = db.prepare("SELECT id, name FROM t_gp ORDER BY id");
    while (all.step())
        rows.emplace_back(all.integer(0), all.text(1));
    return updateInitials(db, rows);
}

} // namespace tolvanik
