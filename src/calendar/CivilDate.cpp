#include "calendar/CivilDate.h"

#include <chrono>
#include <cstdio>

namespace tolvanik {

namespace {

std::chrono::year_month_day ToYearMonthDay(const CivilDate& date)
{
    return std::chrono::year { date.year } / std::chrono::month { static_cast<unsigned>(date.month) }
    / std::chrono::day { static_cast<unsigned>(date.day) };
}

std::chrono::sys_days ToSysDays(const CivilDate& date) { return std::chrono::sys_days { ToYearMonthDay(date) }; }

CivilDate FromSysDays(std::chrono::sys_days days)
{
    const std::chrono::year_month_day ymd { days };
    return { static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
        static_cast<int>(static_cast<unsigned>(ymd.day())) };
}

// Digits only: std::from_chars would also take a sign.
bool ReadDigits(std::string_view text, int& value)
{
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

bool IsValidCivilDate(const CivilDate& date)
{
    return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31 && ToYearMonthDay(date).ok();
}

std::optional<CivilDate> ParseCivilDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    CivilDate date;
    if (!ReadDigits(text.substr(0, 4), date.year) || !ReadDigits(text.substr(5, 2), date.month)
        || !ReadDigits(text.substr(8, 2), date.day) || !IsValidCivilDate(date)) {
        return std::nullopt;
    }
    return date;
}

std::string FormatCivilDate(const CivilDate& date)
{
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    return std::string(buffer, static_cast<std::size_t>(length));
}

CivilDate AddDays(const CivilDate& date, int days) { return FromSysDays(ToSysDays(date) + std::chrono::days { days }); }

bool IsWeekend(const CivilDate& date)
{
    const std::chrono::weekday weekday { ToSysDays(date) };
    return weekday == std::chrono::Saturday || weekday == std::chrono::Sunday;
}

int DayOfYear(const CivilDate& date)
{
    const auto newYear = std::chrono::sys_days { std::chrono::year { date.year } / std::chrono::January / 1 };
    return static_cast<int>((ToSysDays(date) - newYear).count()) + 1;
}

} // namespace tolvanik
