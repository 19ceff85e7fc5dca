#pragma once

#include <functional>
#include <iosfwd>
#include <string>

namespace tolvanik {
class Database;
}

namespace tolvanik::cli {

// A command over the database, checked before the database is opened.
struct ParsedCommand {
    bool known = false; // the command belongs to the parser that answered
    std::string usageError; // wrong usage (exit status 2); nothing is opened
    std::function<int(Database& db, std::ostream& out, std::ostream& err)> run; // exit status
};

} // namespace tolvanik::cli
