#pragma once

#include "calendar/CivilDate.h"

#include <string>

namespace tolvanik {

// Why a date is not a trading day by the program's fixed rule. A date that is several at once
// gets the first that applies, in this order.
enum class DayStatus {
    Trading,
    Weekend,
    Holiday, // fixed Gregorian date: New Year, Qingming, Labour Day, National Day
    LunarHoliday, // Spring Festival, Dragon Boat, Qixi, Mid-Autumn
};

// The rule is a fixed list of dates, not the exchange's calendar: no substitute working days,
// no bridge days, no holidays that move between years.
DayStatus TradingDayStatus(const CivilDate& date);

// True when the date is not a trading day: a weekend, a Gregorian or a lunar holiday.
bool DescribeDay(const CivilDate& date);

// The key a LunarDate value is looked up by in the lunar holiday list: "MM-DD", with "闰" before
// the month of a leap month ("闰04-05" for -405); empty for 0.
std::string LunarKey(int lunarDate);

} // namespace tolvanik
