#pragma once

#include <string>

namespace tolvanik::sim {

class SimulatedMarket;

// The demo's own database (never the user's Data.db): created when missing, with a watch list
// of well-known stocks whose alert prices sit close to the simulated prices so alerts fire.
// Returns true when it created the file.
bool EnsureDemoDatabase(const std::string& path, const SimulatedMarket& market);

// <folder of the executable>/Data/Demo.db
std::string DefaultDemoDatabasePath();

} // namespace tolvanik::sim
