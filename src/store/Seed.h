#pragma once

namespace tolvanik {

class Database;

// Fills a new database: the master list t_gp and the four index rows of t_ss_dp.
void SeedDatabase(Database& db);

} // namespace tolvanik
