/*
 * Counts the t_ss rows whose check column is 1; a query that returns no row gives 0.
 */
#include "stocks/MonitoredStocks.h"

#include "store/Database.h"

namespace tolvanik {

int CountMonitoredStocks(Database& db)
{
    Statement count = db.prepare("SELECT count(*) FROM t_ss WHERE \"check\" = 1");
    return count.step() ? static_cast<int>(count.integer(0)) : 0;
}

} // namespace tolvanik
