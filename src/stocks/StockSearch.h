#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvanik {

class Database;

struct StockRow {
    std::int64_t id = 0;
    std::string code;
    std::string name;
    std::string category; // column class
    std::string py;
};

// The search text with leading and trailing blanks and control characters removed.
std::string TrimSearchText(std::string_view text);

// A LIKE pattern (with ESCAPE '\\') for "contains the text", the text taken literally: '%', '_'
// and '\\' in it are escaped.
std::string ContainsPattern(std::string_view text);

// Stocks whose code, name, class or initials contain the text (LIKE, case-insensitive for
// ASCII). The text is a bound parameter and taken literally: a quote, '%' or '_' in it is just a
// character. Blank lists all. This is the search behind the search box.
std::vector<StockRow> SearchStocks(Database& db, std::string_view text);

// The same search, a page at a time in id order, for a list that shows rows as they are scrolled
// to. Reads id, code, name and class only (py stays empty); the prepared statement is kept for
// every page and every text.
class StockSearchPager final {
public:
    explicit StockSearchPager(Database& db);
    ~StockSearchPager();
    StockSearchPager(const StockSearchPager&) = delete;
    StockSearchPager& operator=(const StockSearchPager&) = delete;

    // At most `limit` matching stocks with an id above `afterId` (0 for the first page).
    std::vector<StockRow> page(std::string_view text, std::int64_t afterId, int limit);

private:
    struct Query;
    std::unique_ptr<Query> m_query;
};

// Recomputes py from name for the given rows (such as those a search found), one transaction;
// returns the number of rows updated. An empty selection updates nothing.
int UpdatePinyinInitials(Database& db, const std::vector<std::int64_t>& ids);

// The same for every row of the master list.
int UpdateAllPinyinInitials(Database& db);

} // namespace tolvanik
