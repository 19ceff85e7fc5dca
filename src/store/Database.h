#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tolvanik {

// Any failure of the store: the text is the database's own message (or names the missing file).
class DatabaseError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Database;

// A prepared statement with bound parameters (1-based, as SQLite numbers them).
class Statement final {
public:
    Statement(Database& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, std::int64_t value);
    Statement& bindNull(int index);
    // Numeric text as a number, anything else (empty text included) as NULL.
    Statement& bindNumberOrNull(int index, std::string_view text);

    // Runs one step; true while a row is available.
    bool step();
    // Runs a statement that returns no rows, then resets it for reuse.
    void execute();
    void reset();

    int columnCount() const;
    std::string columnName(int column) const;
    bool isNull(int column) const;
    enum class Type { Null, Integer, Real, Text, Blob };
    Type type(int column) const;
    std::string text(int column) const;
    double real(int column) const;
    std::int64_t integer(int column) const;
    std::optional<double> optionalReal(int column) const;

private:
    void check(int rc) const;

    Database* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// One connection; it belongs to the thread that opened it.
class Database final {
public:
    // Opens an existing Tolvanik database read-write; never creates one. A missing file, a folder,
    // an empty file, a file that is not a database or another program's database (no t_ss) is
    // refused with a DatabaseError naming the path, before anything is written to it.
    static Database open(const std::string& path);
    // Creates a new database from the schema and the seed; refuses an empty path and anything that
    // is already there (a dangling symbolic link included).
    static Database create(const std::string& path);
    // An empty in-memory database with the schema, for tests.
    static Database createInMemory();

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;

    // Runs SQL text without parameters (schema, pragmas, fixed statements).
    void exec(std::string_view sql);
    Statement prepare(std::string_view sql) { return Statement(*this, sql); }
    std::int64_t lastInsertId() const;
    int changes() const;
    const std::string& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }
    [[noreturn]] void fail(int rc) const;

private:
    explicit Database(sqlite3* db, std::string path);
    void configure();
    void configureJournal();

    sqlite3* m_db = nullptr;
    std::string m_path;
};

// Rolls back unless committed, so an early return or an exception leaves nothing half-written.
// Inside another transaction it is a savepoint of it, so operations that are one transaction on
// their own can also be steps of a larger one.
class Transaction final {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_nested = false;
    bool m_done = false;
};

// Turns a day as the services write it ("2024-02-16", "2024/2/16", "20240216") into ISO text.
std::optional<std::string> NormalizeDay(std::string_view text);

// The default database beside the executable: <folder of the executable>/Data/Data.db.
std::string DefaultDatabasePath();
std::string ExecutableDirectory();

} // namespace tolvanik
