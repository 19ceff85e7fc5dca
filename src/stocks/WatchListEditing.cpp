/*
 * Checks typed watch-list settings and applies the dialogs' edits to t_ss: add, update, remove,
 * clear and the two flags. Add and update first turn the typed text into CheckedSettings, so a
 * refused value returns InvalidValue before any transaction opens. Each write then runs inside a
 * Transaction that is committed only on success, and every refusal returns through refused()
 * before the commit. readEntry follows the column order of kEntryColumns, and bindSettings fills
 * five consecutive parameters in the order the statements list cbj to hsl.
 */
#include "stocks/WatchListEditing.h"

#include "stocks/SettingValue.h"
#include "store/Database.h"
#include "store/Number.h"

#include <cmath>

namespace tolvanik {

namespace {

// The trailing space lets a WHERE clause be appended directly, and "check" is quoted because CHECK
// is an SQL keyword. The indexes 0 to 11 that readEntry reads follow this order.
constexpr const char* kEntryColumns
    = "SELECT id, code, name, \"check\", check1, cbj, cygf, jg, dp, hsl, kpj, zxj FROM t_ss ";

// Copies the current row of a statement built from kEntryColumns. The five settings, kpj and zxj
// are read as text, and kpj is read again as a number for openPrice, where NULL gives 0.0.
WatchListEntry readEntry(const Statement& st)
{
    WatchListEntry e;
    e.id = st.integer(0);
    e.code = st.text(1);
    e.name = st.text(2);
    e.monitored = st.integer(3) != 0;
    e.shake = st.integer(4) != 0;
    e.settings = { StoredValueText(st, 5), StoredValueText(st, 6), StoredValueText(st, 7), StoredValueText(st, 8),
        StoredValueText(st, 9) };
    e.open = StoredValueText(st, 10);
    e.latest = StoredValueText(st, 11);
    e.openPrice = st.optionalReal(10).value_or(0.0);
    return e;
}

// Binds cost, shares, rise, fall and turnover to parameters first to first+4. The insert passes 3,
// giving ?3..?7 after code and name; the update passes 1, giving ?1..?5 and leaving ?6 for the id.
void bindSettings(Statement& st, int first, const CheckedSettings& s)
{
    st.bind(first, s.cost).bind(first + 1, s.shares).bind(first + 2, s.rise).bind(first + 3, s.fall);
    st.bind(first + 4, s.turnover);
}

// A refusal carries id 0, since no row was written.
EditResult refused(EditStatus status, std::string message) { return { status, std::move(message), 0 }; }

} // namespace

CheckedSettings CheckSettings(const StockSettings& typed)
{
    CheckedSettings out;
    // All five texts are read before any is checked, and the loop below reports only the first
    // refusal in dialog order.
    const SettingValue values[] = {
        ReadSettingValue("成本价", typed.cost),
        ReadSettingValue("持有股份", typed.shares),
        ReadSettingValue("涨过", typed.rise),
        ReadSettingValue("跌破", typed.fall),
        ReadSettingValue("换手率", typed.turnover),
    };
    for (const auto& v : values) {
        if (!v.ok()) {
            out.error = v.error;
            return out;
        }
    }
    // This check runs only once all five texts were accepted. A shares value of 1.5 floors to 1,
    // differs, and is refused; 100 passes and is cast to 100.
    if (values[1].value != std::floor(values[1].value)) {
        out.error = "持有股份不是整数";
        return out;
    }
    out.cost = values[0].value;
    out.shares = static_cast<std::int64_t>(values[1].value);
    out.rise = values[2].value;
    out.fall = values[3].value;
    out.turnover = values[4].value;
    return out;
}

std::optional<WatchListEntry> FindWatchListEntry(Database& db, std::int64_t id)
{
    auto st = db.prepare(std::string(kEntryColumns) + "WHERE id = ?1");
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    return readEntry(st);
}

std::optional<WatchListEntry> FindWatchListEntryByCode(Database& db, std::string_view code)
{
    auto st = db.prepare(std::string(kEntryColumns) + "WHERE code = ?1");
    st.bind(1, code);
    if (!st.step())
        return std::nullopt;
    return readEntry(st);
}

EditResult AddStockWithSettings(Database& db, std::string_view code, const StockSettings& typed)
{
    const CheckedSettings s = CheckSettings(typed);
    if (!s.ok())
        return refused(EditStatus::InvalidValue, s.error);
    Transaction tx(db);
    auto name = db.prepare("SELECT name FROM t_gp WHERE code = ?1 ORDER BY id LIMIT 1");
    name.bind(1, code);
    if (!name.step())
        return refused(EditStatus::UnknownCode, "没有这只股票：" + std::string(code));
    auto listed = db.prepare("SELECT id FROM t_ss WHERE code = ?1");
    listed.bind(1, code);
    if (listed.step())
        return refused(EditStatus::AlreadyListed, kAlreadyListedMessage);
    auto insert = db.prepare("INSERT INTO t_ss(code, name, cbj, cygf, jg, dp, hsl) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.bind(1, code).bind(2, name.text(0));
    bindSettings(insert, 3, s);
    insert.execute();
    // It is read before the commit, on the same connection, so it is the id of this insert.
    const std::int64_t id = db.lastInsertId();
    tx.commit();
    return { EditStatus::Done, {}, id };
}

EditResult UpdateStockSettings(Database& db, std::int64_t id, const StockSettings& typed)
{
    const CheckedSettings s = CheckSettings(typed);
    if (!s.ok())
        return refused(EditStatus::InvalidValue, s.error);
    Transaction tx(db);
    auto update = db.prepare("UPDATE t_ss SET cbj = ?1, cygf = ?2, jg = ?3, dp = ?4, hsl = ?5 WHERE id = ?6");
    bindSettings(update, 1, s);
    update.bind(6, id);
    update.execute();
    // Zero changed rows is taken to mean the id is gone, and returning here leaves nothing
    // committed.
    if (db.changes() == 0)
        return refused(EditStatus::NotListed, kNotListedMessage);
    tx.commit();
    return { EditStatus::Done, {}, id };
}

EditResult RemoveStock(Database& db, std::int64_t id)
{
    Transaction tx(db);
    auto find = db.prepare("SELECT code FROM t_ss WHERE id = ?1");
    find.bind(1, id);
    if (!find.step())
        return refused(EditStatus::NotListed, "该股票已不在自选股中");
    const std::string code = find.text(0);
    db.prepare("DELETE FROM t_ls_k WHERE code = ?1").bind(1, code).execute();
    db.prepare("DELETE FROM t_ss WHERE id = ?1").bind(1, id).execute();
    tx.commit();
    return { EditStatus::Done, {}, id };
}

ClearResult ClearWatchList(Database& db)
{
    ClearResult r;
    Transaction tx(db);
    db.exec("DELETE FROM t_ls_k");
    r.historyRows = db.changes();
    db.exec("DELETE FROM t_ss");
    r.stocks = db.changes();
    tx.commit();
    return r;
}

bool SetWatchListFlag(Database& db, std::int64_t id, WatchListFlag flag, bool on)
{
    auto st = db.prepare(flag == WatchListFlag::Monitored ? "UPDATE t_ss SET \"check\" = ?1 WHERE id = ?2"
                                                          : "UPDATE t_ss SET check1 = ?1 WHERE id = ?2");
    st.bind(1, on ? 1 : 0).bind(2, id);
    st.execute();
    return db.changes() > 0;
}

} // namespace tolvanik
