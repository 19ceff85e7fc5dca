#pragma once

#include "calendar/CivilDate.h"

#include <cstdint>
#include <string>
#include <string_view>

// The quote provider's trade details of the latest session (/data/index.php?appn=detail...).
namespace tolvanik::sim {

// Records per page; small, so that a session spans several pages.
constexpr int kDetailRecordsPerPage = 20;

// The latest session on a day: the day itself when it is a trading day, else the trading day before.
CivilDate LatestDetailSession(const CivilDate& today);
// Today in Beijing time, by the system clock.
CivilDate BeijingToday();

// The answer to action "all" (the page index) or "data" (page number page, from 0) for a code;
// the session is LatestDetailSession(today). Pages past the last are empty; an unknown code has
// no pages.
std::string DetailFeedAnswer(
    std::uint64_t seed, std::string_view action, std::string_view code, std::string_view page, const CivilDate& today);

} // namespace tolvanik::sim
