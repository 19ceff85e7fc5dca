/*
 * Tests the SQLite-backed Database wrapper: how open and create treat missing, odd and existing
 * files, the seeded content and column defaults, bound parameters, nested Transaction objects and
 * the cdate SQL function. Tests that touch disk work inside a TempDir and afterwards check that
 * nothing was created or changed. The rest run on createInMemory, which already holds the t_ss,
 * t_gp, t_zxg and t_ls_k tables they write to.
 */
#include "store/Database.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

using namespace tolvanik;
using namespace tolvanik::test;

namespace {

TEST(Database, MissingFileIsAnErrorNamingThePathAndCreatesNothing)
{
    TempDir dir;
    // The "Data" subfolder is never made, so open has nothing to find; the last check shows the
    // failed open left no file behind.
    const std::string path = dir.file("Data/Data.db");
    try {
        Database::open(path);
        FAIL() << "opened a missing file";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Database, CreateSeedsRefusesToOverwriteAndIsUserOnly)
{
    TempDir dir;
    const std::string path = dir.file("Data/Data.db");
    {
        // The inner scope closes this handle before stat and before the second create, so both see
        // the finished file.
        Database db = Database::create(path);
    }
    struct stat st { };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the permission bits are compared: owner read and write, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_THROW(Database::create(path), DatabaseError);

    // Reopening with open, not create, shows the seeded stock list is in the file on disk.
    Database db = Database::open(path);
    auto count = db.prepare("SELECT count(*) FROM t_gp");
    ASSERT_TRUE(count.step());
    EXPECT_GT(count.integer(0), 5000);

    auto gp = db.prepare("SELECT code, name, class, py FROM t_gp WHERE code = 'sz000001'");
    ASSERT_TRUE(gp.step());
    EXPECT_EQ(gp.text(1), "平安银行");
    EXPECT_EQ(gp.text(2), "银行");
    EXPECT_EQ(gp.text(3), "PAYX");

    // ORDER BY id fixes the order of the expected pairs, and the final step returning false proves
    // there are exactly four index rows.
    auto idx = db.prepare("SELECT code, name, lzs, lds, cps FROM t_ss_dp ORDER BY id");
    const std::pair<const char*, const char*> expected[]
        = { { "sh000001", "上证" }, { "sz399001", "深证" }, { "sz399005", "中小" }, { "sz399006", "创业" } };
    for (const auto& [code, name] : expected) {
        ASSERT_TRUE(idx.step());
        EXPECT_EQ(idx.text(0), code);
        EXPECT_EQ(idx.text(1), name);
        // The three counters of each index row must sum to zero in a new database.
        EXPECT_EQ(idx.integer(2) + idx.integer(3) + idx.integer(4), 0);
    }
    EXPECT_FALSE(idx.step());
}

TEST(Database, NewWatchListRowIsMonitoredAndNumbersAreStrict)
{
    Database db = Database::createInMemory();
    db.exec("INSERT INTO t_ss(code, name, cbj) VALUES('sh600000', '浦发银行', '10.20')");
    auto row = db.prepare("SELECT \"check\", check1, cbj, typeof(cbj) FROM t_ss");
    ASSERT_TRUE(row.step());
    // check and check1 are not in the INSERT, so both 1s come from the table's defaults; "check"
    // is quoted in the SELECT because CHECK is an SQL keyword.
    EXPECT_EQ(row.integer(0), 1);
    EXPECT_EQ(row.integer(1), 1);
    EXPECT_EQ(row.real(2), 10.2);
    // typeof reports how SQLite stored the value, so "real" shows the text '10.20' became a number
    // rather than staying text.
    EXPECT_EQ(row.text(3), "real");
    // Text that is not a number is refused with the database's own error.
    EXPECT_THROW(db.exec("UPDATE t_ss SET cbj = 'abc'"), DatabaseError);
    EXPECT_THROW(db.exec("UPDATE t_ss SET cbj = ''"), DatabaseError);
}

TEST(Database, BoundTextWithQuotesIsStoredAsIs)
{
    Database db = Database::createInMemory();
    auto ins = db.prepare("INSERT INTO t_gp(code, name) VALUES(?, ?)");
    // The value holds a quote, a semicolon and a comment marker; bound as a parameter it is only
    // data, so the insert succeeds and t_gp is still there for the next query.
    ins.bind(1, "sh600000").bind(2, "it's '; DROP TABLE t_gp; --").execute();
    auto sel = db.prepare("SELECT name FROM t_gp WHERE name = ?");
    sel.bind(1, "it's '; DROP TABLE t_gp; --");
    // Finding the row by equality on the same bound text shows it was stored character for
    // character.
    ASSERT_TRUE(sel.step());
}

TEST(Database, TransactionRollsBackUnlessCommitted)
{
    Database db = Database::createInMemory();
    {
        // Destroyed without commit, so its insert of 'a' is undone.
        Transaction tx(db);
        db.exec("INSERT INTO t_zxg(code) VALUES('a')");
    }
    {
        Transaction tx(db);
        db.exec("INSERT INTO t_zxg(code) VALUES('b')");
        tx.commit();
    }
    auto st = db.prepare("SELECT group_concat(code) FROM t_zxg");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "b");
}

TEST(Database, ATransactionInsideAnotherIsOneStepOfIt)
{
    Database db = Database::createInMemory();
    {
        Transaction outer(db);
        db.exec("INSERT INTO t_zxg(code) VALUES('a')");
        {
            Transaction dropped(db); // not committed: only its own step goes
            db.exec("INSERT INTO t_zxg(code) VALUES('x')");
        }
        {
            Transaction kept(db);
            db.exec("INSERT INTO t_zxg(code) VALUES('b')");
            kept.commit();
        }
        outer.commit();
    }
    {
        Transaction outer(db); // rolled back: takes its committed inner step with it
        {
            Transaction inner(db);
            db.exec("INSERT INTO t_zxg(code) VALUES('c')");
            inner.commit();
        }
    }
    auto st = db.prepare("SELECT group_concat(code) FROM (SELECT code FROM t_zxg ORDER BY code)");
    ASSERT_TRUE(st.step());
    // Of a, x, b and c only a and b remain: x went with its uncommitted inner transaction, c with
    // the rolled-back outer one. The subquery's ORDER BY gives group_concat a fixed order.
    EXPECT_EQ(st.text(0), "a,b");
}

TEST(Database, CdateTurnsStoredDaysIntoComparableIsoDates)
{
    Database db = Database::createInMemory();
    struct Case {
        const char* in;
        const char* out; // nullptr: NULL
    };
    // Accepted inputs use '-', '/' or '.' separators or the eight-digit compact form, may carry a
    // time after the date, and get single-digit months and days padded. Impossible dates (29
    // February outside a leap year, month 13, year 0, an oversized year), plain text and the empty
    // string give NULL.
    const Case cases[] = {
        { "2023-01-12", "2023-01-12" },
        { "2023/1/2", "2023-01-02" },
        { "20240216", "2024-02-16" },
        { "2024-02-29", "2024-02-29" },
        { "2023-02-29", nullptr },
        { "2023-13-01", nullptr },
        { "abc", nullptr },
        { "", nullptr },
        { "2023-01-12 15:00:00", "2023-01-12" },
        { "2024-2-1", "2024-02-01" }, // eight characters, yet not the compact form
        { "2024.02.16", "2024-02-16" },
        { "0000-01-01", nullptr },
        { "99999999999-01-01", nullptr },
    };
    auto st = db.prepare("SELECT cdate(?)");
    for (const auto& c : cases) {
        st.bind(1, c.in);
        ASSERT_TRUE(st.step());
        if (c.out)
            EXPECT_EQ(st.text(0), c.out) << c.in;
        else
            EXPECT_TRUE(st.isNull(0)) << c.in;
        // reset lets the same prepared statement be bound and stepped again for the next case.
        st.reset();
    }
    db.exec("INSERT INTO t_ls_k(code, ddate, spj) VALUES('a', '2023/1/9', 1), ('a', '2023-01-10', 2),"
            " ('a', '2022-12-31', 4)");
    // Through cdate, '2023/1/9' and '2023-01-10' fall in the range and 2022-12-31 does not, so avg
    // = (1 + 2) / 2 = 1.5. Compared as raw text, '2023/1/9' sorts after '2023-01-10' because '/'
    // comes after '-', so it would drop out and the average would be 2.
    auto range = db.prepare("SELECT avg(spj) AS spj FROM t_ls_k WHERE code = 'a'"
                            " AND cdate(ddate) BETWEEN ? AND ?");
    range.bind(1, "2023-01-01").bind(2, "2023-01-10");
    ASSERT_TRUE(range.step());
    EXPECT_DOUBLE_EQ(range.real(0), 1.5);
}

namespace fs = std::filesystem;

// Every file of the folder with its content, so a test can tell that nothing changed on disk.
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    // Directories enter the map with empty content, so a folder made or removed changes it too;
    // binary mode keeps file bytes as they are.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string content;
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), {});
        }
        files[e.path().string()] = content;
    }
    return files;
}

TEST(Database, OddFilesAreRefusedByNameAndLeftAsTheyWere)
{
    TempDir dir;
    const std::string empty = dir.file("empty.db");
    std::ofstream(empty).close();
    const std::string folder = dir.file("folder.db");
    fs::create_directory(folder);
    const std::string text = dir.file("text.db");
    // The text is long enough that a check of the file header has bytes to read, so its refusal
    // does not rest on the file being short.
    std::ofstream(text) << "not a database at all, but long enough to look at its header\n";
    const std::string other = dir.file("other.db");
    {
        // Another program's database, in rollback-journal mode as SQLite makes it.
        sqlite3* raw = nullptr;
        // Built with the plain sqlite3 API and closed again before the snapshot is taken.
        ASSERT_EQ(sqlite3_open(other.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE notes(x); INSERT INTO notes VALUES (1);", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(raw);
    }
    const auto before = snapshot(dir.path());
    struct Case {
        std::string path;
        std::string says; // besides the path
    };
    // Each file is paired with the wording its error must hold: one for the empty file, one for
    // the folder, one for the non-database text, and for the foreign database the name of the t_ss
    // table it lacks.
    const Case cases[] = {
        { empty, "空文件" },
        { folder, "文件夹" },
        { text, "不是 Tolvanik 数据库" },
        { other, "t_ss" },
    };
    for (const auto& c : cases) {
        try {
            Database::open(c.path);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const DatabaseError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.path), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
            // None of these files is missing, so the message must not use the wording for a file
            // that does not exist.
            EXPECT_EQ(what.find("不存在"), std::string::npos) << what;
        }
    }
    EXPECT_EQ(snapshot(dir.path()), before); // no -wal, no header written, nothing removed
}

TEST(Database, CreateRefusesAnEmptyPathAndADanglingLink)
{
    TempDir dir;
    EXPECT_THROW(Database::create(""), DatabaseError);
    const std::string target = dir.file("elsewhere/target.db");
    const std::string link = dir.file("link.db");
    // The link points into a folder that does not exist, so it dangles.
    fs::create_symlink(target, link);
    try {
        Database::create(link);
        ADD_FAILURE() << "created through a dangling link";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find(link), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(target));
    // Creating through the link must neither write the target nor make its parent folder.
    EXPECT_FALSE(fs::exists(dir.file("elsewhere")));
}

} // namespace
