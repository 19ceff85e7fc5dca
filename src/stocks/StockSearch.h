#pragma once

#include <cstdint>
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

// Recomputes py from name for the given rows (such as those a search found), one transaction;
// returns the number of rows updated. An empty selection updates nothing.
int UpdatePinyinInitials(Database& db, const std::vector<std::int64_t>& ids);

// The same for every row of the master list.
int UpdateAllPinyinInitials(Database& db);

} // namespace tolvanik
