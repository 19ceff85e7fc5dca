#pragma once

#include <ostream>

namespace tolvanik {
class Database;
}

namespace tolvanik::cli {

// Tab-separated: a header line, then one line per row.
void PrintWatchList(Database& db, std::ostream& out);
void PrintIndices(Database& db, std::ostream& out);

// Compact aligned views for the terminal's live display.
void PrintWatchTable(Database& db, std::ostream& out);
void PrintIndexStrip(Database& db, std::ostream& out);

} // namespace tolvanik::cli

using tolvanik::cli::PrintIndexStrip;
using tolvanik::cli::PrintIndices;
using tolvanik::cli::PrintWatchList;
using tolvanik::cli::PrintWatchTable;
