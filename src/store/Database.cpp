/*
 * Wraps SQLite for the store. Statement owns one prepared statement: parameters are bound by
 * 1-based index, rows are stepped, and typed columns are read from the current row. Each SQLite
 * failure goes through Database::fail, which throws DatabaseError with the connection's own
 * message. Database owns one connection and registers the cdate SQL function on it. open refuses
 * anything that is not an existing Tolvanik file before it writes to it, and create builds the
 * schema and the seed in one transaction, removing the files again if that fails. Transaction
 * begins a real transaction, or a savepoint when one is already open.
 */
#include "store/Database.h"

#include "calendar/CivilDate.h"

#include "store/EmbeddedResources.h"
#include "store/Number.h"
#include "store/Seed.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvanik {

namespace {

// The SQL function cdate(x) returns NULL for a NULL argument, a wrong argument count or text
// NormalizeDay cannot read; otherwise it returns the normalized day text.
void cdateFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // sqlite3_value_text renders a number as text, so an integer 20240216 reaches NormalizeDay as
    // "20240216".
    const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    auto day = NormalizeDay(raw ? std::string_view(raw) : std::string_view());
    if (!day) {
        sqlite3_result_null(ctx);
        return;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text before the local string is destroyed.
    sqlite3_result_text(ctx, day->c_str(), static_cast<int>(day->size()), SQLITE_TRANSIENT);
}

} // namespace

std::optional<std::string> NormalizeDay(std::string_view text)
{
    // Reading with the loose rule and formatting back gives one spelling, so "2024/2/16" and
    // "20240216" compare equal in SQL.
    const auto day = ReadCivilDate(text, kLooseDay);
    if (!day)
        return std::nullopt;
    return FormatCivilDate(*day);
}

// ---- Statement -------------------------------------------------------------------------------

Statement::Statement(Database& db, std::string_view sql)
    : m_db(&db)
{
    // The explicit byte length means the SQL need not be null-terminated; a failed preparation
    // throws, so it never yields a Statement object.
    int rc = sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc);
}

// sqlite3_finalize on a null handle is a no-op, so a moved-from Statement destructs harmlessly.
Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db)
    , m_stmt(other.m_stmt)
{
    // Nulling the source hands ownership over, so only one destructor finalizes the handle.
    other.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // The statement held so far is finalized before the other one is taken over.
        sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

// Every bind result passes through here, so a bad parameter index throws instead of being ignored.
void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        m_db->fail(rc);
}

Statement& Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT copies the text, so the caller's string_view may end before step runs.
    check(sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    check(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement& Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

// For example, "10.20" binds the REAL 10.2, while "" or "abc" binds NULL.
Statement& Statement::bindNumberOrNull(int index, std::string_view text)
{
    if (auto value = ParseDecimal(text))
        return bind(index, *value);
    return bindNull(index);
}

// SQLITE_ROW gives true and SQLITE_DONE gives false. Any other code resets the statement and then
// throws through fail, which never returns.
bool Statement::step()
{
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The reset happens before the throw, so the statement is not left mid-run and a later use
    // starts fresh.
    sqlite3_reset(m_stmt);
    m_db->fail(rc);
}

// All rows are drained and then the statement is reset with its bindings cleared, so one prepared
// statement can be bound and run again in a loop, as SeedDatabase does.
void Statement::execute()
{
    while (step()) { }
    reset();
}

void Statement::reset()
{
    // sqlite3_clear_bindings sets every parameter back to NULL, so a parameter left unbound on the
    // next run is NULL rather than the last value.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

std::string Statement::columnName(int column) const
{
    const char* n = sqlite3_column_name(m_stmt, column);
    // An unnamed column gives an empty string instead of a null pointer.
    return n ? n : "";
}

bool Statement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

Statement::Type Statement::type(int column) const
{
    // The type is that of the column in the current row, so it means something only after step
    // returned true.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Real;
    case SQLITE_TEXT:
        return Type::Text;
    case SQLITE_BLOB:
        return Type::Blob;
    default:
        return Type::Null;
    }
}

std::string Statement::text(int column) const
{
    // The length comes from sqlite3_column_bytes, called after the text, so embedded zero bytes
    // are kept. A NULL column gives empty text.
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!t)
        return {};
    return std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

double Statement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

// This keeps a NULL column apart from a stored 0, which real alone would return for both.
std::optional<double> Statement::optionalReal(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return real(column);
}

// ---- Database --------------------------------------------------------------------------------

Database::Database(sqlite3* db, std::string path)
    : m_db(db)
    , m_path(std::move(path))
{
}

// A moved-from Database holds a null handle and closes nothing.
Database::~Database()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

Database::Database(Database&& other) noexcept
    : m_db(other.m_db)
    , m_path(std::move(other.m_path))
{
    other.m_db = nullptr;
}

// Move assignment closes the connection held so far before taking the other one.
Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = other.m_db;
        m_path = std::move(other.m_path);
        other.m_db = nullptr;
    }
    return *this;
}

// The connection's message is more specific than the generic text for rc; the generic text is used
// only without a connection or a message.
void Database::fail(int rc) const
{
    const char* msg = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    throw DatabaseError(msg ? msg : sqlite3_errstr(rc));
}

// Extended result codes are switched on. The busy timeout makes a locked database wait up to 5000
// ms before SQLITE_BUSY is returned. cdate is registered as deterministic with UTF-8 text.
void Database::configure()
{
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    int rc = sqlite3_create_function_v2(
        m_db, "cdate", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, cdateFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

// WAL is skipped for ":memory:", which cannot use it; synchronous=NORMAL is set either way.
void Database::configureJournal()
{
    if (m_path != ":memory:")
        exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
}

namespace {

// Why the path cannot be a database file to open, or empty when it may be one.
std::string unusablePath(const std::string& path)
{
    // The checks run in order: empty path, missing, unreadable, folder, not a regular file, zero
    // bytes. The first reason found is returned.
    if (path.empty())
        return "数据库路径为空";
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A missing file is recognized by its type before ec is looked at, so it gets the "does not
    // exist" message rather than the generic read error.
    if (status.type() == std::filesystem::file_type::not_found)
        return "数据库文件不存在: " + path;
    if (ec)
        return "无法读取数据库文件 " + path + ": " + ec.message();
    if (std::filesystem::is_directory(status))
        return "是文件夹，不是数据库文件: " + path;
    if (!std::filesystem::is_regular_file(status))
        return "不是普通文件，不是数据库文件: " + path;
    // SQLite would open a zero-byte file as an empty database, so it gets its own message here
    // instead of the missing-table one.
    if (std::filesystem::file_size(path, ec) == 0 && !ec)
        return "是空文件，不是 Tolvanik 数据库: " + path;
    return {};
}

} // namespace

Database Database::open(const std::string& path)
{
    if (std::string why = unusablePath(path); !why.empty())
        throw DatabaseError(why);
    sqlite3* raw = nullptr;
    // No SQLITE_OPEN_CREATE flag is passed, so a file that vanished after the checks is not made
    // anew. NOMUTEX fits the one-thread-per-connection rule.
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A handle can exist even when opening fails; its message is taken first and the handle is
        // then closed.
        std::string msg = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        sqlite3_close_v2(raw);
        throw DatabaseError("无法打开数据库 " + path + ": " + msg);
    }
    Database db(raw, path);
    try {
        db.configure();
        // A file that is not a database, a damaged one or another program's database fails here,
        // before anything (even the journal mode) is written to it.
        auto table = db.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 't_ss'");
        if (!table.step())
            throw DatabaseError("没有表 t_ss");
        table.reset();
        db.configureJournal();
    } catch (const DatabaseError& e) {
        throw DatabaseError("不是 Tolvanik 数据库 " + path + ": " + e.what());
    }
    return db;
}

Database Database::create(const std::string& path)
{
    // Unlike open, create skips unusablePath: anything at the path is refused below, and only
    // emptiness is checked here.
    if (path.empty())
        throw DatabaseError("数据库路径为空");
    std::error_code ec;
    // symlink_status: a dangling link counts as there, so nothing is created at its target.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        throw DatabaseError("文件已存在，不会覆盖: " + path);
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    // User-only from the first byte: the umask covers the -wal and -shm files too.
    mode_t old = ::umask(077);
    sqlite3* raw = nullptr;
    // SQLITE_OPEN_NOFOLLOW refuses a path that is a symbolic link.
    int rc = sqlite3_open_v2(path.c_str(), &raw,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    ::umask(old);
    if (rc != SQLITE_OK) {
        std::string msg = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        sqlite3_close_v2(raw);
        throw DatabaseError("无法创建数据库 " + path + ": " + msg);
    }
    ::chmod(path.c_str(), 0600);
    Database db(raw, path);
    try {
        db.configure();
        db.configureJournal();
        // The schema and the seed are written in one transaction, so a failure part-way leaves no
        // half-filled tables.
        Transaction tx(db);
        db.exec(embedded::kSchemaSql);
        SeedDatabase(db);
        tx.commit();
    } catch (const std::exception& e) {
        // Nulling the handle keeps db's destructor from closing it a second time.
        sqlite3_close_v2(db.m_db);
        db.m_db = nullptr;
        std::filesystem::remove(path, ec);
        std::filesystem::remove(path + "-wal", ec);
        std::filesystem::remove(path + "-shm", ec);
        throw DatabaseError("无法创建数据库 " + path + ": " + e.what());
    }
    return db;
}

// The in-memory database gets the schema but no seed, and its errors pass through without a path.
Database Database::createInMemory()
{
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        throw DatabaseError(sqlite3_errstr(rc));
    Database db(raw, ":memory:");
    db.configure();
    db.configureJournal();
    db.exec(embedded::kSchemaSql);
    return db;
}

// The view is copied because sqlite3_exec needs a null-terminated string. It runs every statement
// in the text, which create relies on for the schema.
void Database::exec(std::string_view sql)
{
    std::string text(sql);
    char* err = nullptr;
    int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The error text is allocated by SQLite and must be freed with sqlite3_free once copied.
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw DatabaseError(msg);
    }
}

// lastInsertId and changes report the most recent statement run on this connection.
std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

int Database::changes() const { return sqlite3_changes(m_db); }

// ---- Transaction -----------------------------------------------------------------------------

Transaction::Transaction(Database& db)
    : m_db(db)
    , m_nested(sqlite3_get_autocommit(db.handle()) == 0)
{
    // An autocommit value of 0 means a transaction is already open, so a savepoint is used. BEGIN
    // IMMEDIATE takes the write lock at the start, where the busy timeout applies.
    m_db.exec(m_nested ? "SAVEPOINT nested_transaction" : "BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    // Rollback errors are swallowed because the destructor may be running while an exception
    // unwinds. A nested rollback also releases the savepoint and leaves the outer transaction
    // running.
    if (!m_done) {
        try {
            m_db.exec(m_nested ? "ROLLBACK TO nested_transaction; RELEASE nested_transaction" : "ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    // m_done is set only after COMMIT succeeds, so a failed commit is still rolled back by the
    // destructor.
    m_db.exec(m_nested ? "RELEASE nested_transaction" : "COMMIT");
    m_done = true;
}

// ---- Paths -----------------------------------------------------------------------------------

std::string ExecutableDirectory()
{
    std::error_code ec;
    // /proc/self/exe names the running executable on Linux; without it the current directory is
    // used.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path().string();
    return exe.parent_path().string();
}

std::string DefaultDatabasePath()
{
    // For an executable in /opt/app/bin, this gives /opt/app/bin/Data/Data.db.
    return (std::filesystem::path(ExecutableDirectory()) / "Data" / "Data.db").string();
}

} // namespace tolvanik
