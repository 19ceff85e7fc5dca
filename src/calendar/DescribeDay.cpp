/*
 * Decides whether a Gregorian date is a trading day by three checks in a fixed order. It checks
 * for a weekend first, then looks the date up as "MM-DD" in the Gregorian holiday list, then looks
 * up the lunar month and day from LunarDate the same way.
 */
#include "calendar/DescribeDay.h"

#include "calendar/LunarDate.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace tolvanik {

namespace {

constexpr std::array<std::string_view, 15> kGregorianHolidays = {
    "01-01", "01-02", "01-03", // 元旦
    "04-04", "04-05", // 清明节
    "05-01", "05-02", "05-03", // 国际劳动节
    "10-01", "10-02", "10-03", "10-04", "10-05", "10-06", "10-07", // 国庆节
};

// Keys of leap-month days carry "闰" and so never match: leap months hold no holiday.
constexpr std::array<std::string_view, 9> kLunarHolidays = {
    "01-01", "01-02", "01-03", "01-04", "01-05", "01-06", // 春节
    "05-05", // 端午节
    "07-07", // 七夕
    "08-15", // 中秋节
};

std::string TwoDigits(int value)
{
    // Only the last two decimal digits are kept, so 5 gives "05".
    return { static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10) };
}

template <std::size_t N> bool Contains(const std::array<std::string_view, N>& list, std::string_view key)
{
    return std::find(list.begin(), list.end(), key) != list.end();
}

} // namespace

std::string LunarKey(int lunarDate)
{
    if (lunarDate == 0) {
        return {};
    }
    const int value = std::abs(lunarDate);
    return (lunarDate < 0 ? "闰" : "") + TwoDigits(value / 100) + "-" + TwoDigits(value % 100);
}

DayStatus TradingDayStatus(const CivilDate& date)
{
    // 2024-10-05 is a Saturday, so it reports Weekend and not Holiday.
    if (IsWeekend(date)) {
        return DayStatus::Weekend;
    }
    if (Contains(kGregorianHolidays, TwoDigits(date.month) + "-" + TwoDigits(date.day))) {
        return DayStatus::Holiday;
    }
    const int lunar = LunarDate(date);
    // Outside the lunar table LunarDate gives 0, and then only weekends and Gregorian holidays
    // count.
    if (lunar != 0 && Contains(kLunarHolidays, LunarKey(lunar))) {
        return DayStatus::LunarHoliday;
    }
    return DayStatus::Trading;
}

bool DescribeDay(const CivilDate& date) { return TradingDayStatus(date) != DayStatus::Trading; }

} // namespace tolvanik
