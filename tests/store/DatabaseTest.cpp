#include "store/Database.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace tolvanik;
using namespace tolvanik::test;

namespace {

TEST(Database, MissingFileIsAnErrorNamingThePathAndCreatesNothing)
{
    TempDir dir;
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
        Database db = Database::create(path);
    }
    struct stat st { };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_THROW(Database::create(path), DatabaseError);

    Database db = Database::open(path);
    auto count = db.prepare("SELECT count(*) FROM t_gp");
    ASSERT_TRUE(count.step());
    EXPECT_GT(count.integer(0), 5000);

    auto gp = db.prepare("SELECT code, name, class, py FROM t_gp WHERE code = 'sz000001'");
    ASSERT_TRUE(gp.step());
    EXPECT_EQ(gp.text(1), "平安银行");
    EXPECT_EQ(gp.text(2), "银行");
    EXPECT_EQ(gp.text(3), "PAYX");

    auto idx = db.prepare("SELECT code, name, lzs, lds, cps FROM t_ss_dp ORDER BY id");
    const std::pair<const char*, const char*> expected[]
        = { { "sh000001", "上证" }, { "sz399001", "深证" }, { "sz399005", "中小" }, { "sz399006", "创业" } };
    for (const auto& [code, name] : expected) {
        ASSERT_TRUE(idx.step());
        EXPECT_EQ(idx.text(0), code);
        EXPECT_EQ(idx.text(1), name);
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
    EXPECT_EQ(row.integer(0), 1);
    EXPECT_EQ(row.integer(1), 1);
    EXPECT_EQ(row.real(2), 10.2);
    EXPECT_EQ(row.text(3), "real");
    // Text that is not a number is refused with the database's own error.
    EXPECT_THROW(db.exec("UPDATE t_ss SET cbj = 'abc'"), DatabaseError);
    EXPECT_THROW(db.exec("UPDATE t_ss SET cbj = ''"), DatabaseError);
}

TEST(Database, BoundTextWithQuotesIsStoredAsIs)
{
    Database db = Database::createInMemory();
    auto ins = db.prepare("INSERT INTO t_gp(code, name) VALUES(?, ?)");
    ins.bind(1, "sh600000").bind(2, "it's '; DROP TABLE t_gp; --").execute();
    auto sel = db.prepare("SELECT name FROM t_gp WHERE name = ?");
    sel.bind(1, "it's '; DROP TABLE t_gp; --");
    ASSERT_TRUE(sel.step());
}

TEST(Database, TransactionRollsBackUnlessCommitted)
{
    Database db = Database::createInMemory();
    {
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

TEST(Database, CdateTurnsStoredDaysIntoComparableIsoDates)
{
    Database db = Database::createInMemory();
    struct Case {
        const char* in;
        const char* out; // nullptr: NULL
    };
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
    };
    auto st = db.prepare("SELECT cdate(?)");
    for (const auto& c : cases) {
        st.bind(1, c.in);
        ASSERT_TRUE(st.step());
        if (c.out)
            EXPECT_EQ(st.text(0), c.out) << c.in;
        else
            EXPECT_TRUE(st.isNull(0)) << c.in;
        st.reset();
    }
    db.exec("INSERT INTO t_ls_k(code, ddate, spj) VALUES('a', '2023/1/9', 1), ('a', '2023-01-10', 2),"
            " ('a', '2022-12-31', 4)");
    auto range = db.prepare("SELECT avg(spj) AS spj FROM t_ls_k WHERE code = 'a'"
                            " AND cdate(ddate) BETWEEN ? AND ?");
    range.bind(1, "2023-01-01").bind(2, "2023-01-10");
    ASSERT_TRUE(range.step());
    EXPECT_DOUBLE_EQ(range.real(0), 1.5);
}

} // namespace
