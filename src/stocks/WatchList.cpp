#include "stocks/WatchList.h"

#include "store/Database.h"

namespace tolvanik {

namespace {

// Empty text is "no value"; any other text goes to the database as typed, so a value that is not
// a number is refused by the column instead of being silently turned into something else.
void bindSetting(Statement& st, int index, const std::string& value)
{
    if (value.empty())
        st.bindNull(index);
    else
        st.bind(index, value);
}

} // namespace

bool IsOnWatchList(Database& db, const std::string& code)
{
    auto st = db.prepare("SELECT code FROM t_ss WHERE code = ?1");
    st.bind(1, code);
    return st.step();
}

AddOutcome AddToWatchList(Database& db, const std::string& code, const StockSettings& settings)
{
    // The write lock first, then the reads: a read left open across the insert could not be
    // upgraded once another program had written meanwhile, and that is never retried.
    Transaction tx(db);
    std::string stockName;
    {
        auto name = db.prepare("SELECT name FROM t_gp WHERE code = ?1 ORDER BY id LIMIT 1");
        name.bind(1, code);
        if (!name.step())
            return AddOutcome::UnknownCode;
        stockName = name.text(0);
    }
    if (IsOnWatchList(db, code))
        return AddOutcome::AlreadyListed;
    auto insert = db.prepare("INSERT INTO t_ss(code, name, cbj, cygf, jg, dp, hsl) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.bind(1, code).bind(2, stockName);
    bindSetting(insert, 3, settings.cost);
    bindSetting(insert, 4, settings.shares);
    bindSetting(insert, 5, settings.rise);
    bindSetting(insert, 6, settings.fall);
    bindSetting(insert, 7, settings.turnover);
    insert.execute();
    tx.commit();
    return AddOutcome::Added;
}

} // namespace tolvanik
