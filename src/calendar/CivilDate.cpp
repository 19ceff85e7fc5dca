/*
 * Converts between CivilDate and std::chrono day counts, checks dates, and reads and writes them
 * as text. ReadCivilDate tries the forms in a fixed order. It tries exact ISO first. For the loose
 * form it then trims blanks and drops everything after the first space. Next come eight digits,
 * then year, month and day split by one repeated separator. A compact string that fails stops
 * there. Arithmetic and weekdays come from sys_days, so month ends, year ends and leap years
 * follow the standard library.
 */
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
    // An empty text reads as 0 and succeeds. The callers check field lengths, which also keep the
    // value small.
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
    // The range checks run first, so the casts to unsigned in ToYearMonthDay only see months 1 to
    // 12 and days 1 to 31. ok() then rejects days the month lacks, such as 2023-02-29.
    return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31 && ToYearMonthDay(date).ok();
}

std::optional<CivilDate> ReadCivilDate(std::string_view text, unsigned forms)
{
    CivilDate date;
    // This path has no year >= 1 test, so "0000-01-01" is accepted.
    if ((forms & kIsoDay) && text.size() == 10 && text[4] == '-' && text[7] == '-') {
        if (ReadDigits(text.substr(0, 4), date.year) && ReadDigits(text.substr(5, 2), date.month)
            && ReadDigits(text.substr(8, 2), date.day) && IsValidCivilDate(date)) {
            return date;
        }
    }
    if (forms & kLooseDay) {
        auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (!text.empty() && blank(text.front())) {
            text.remove_prefix(1);
        }
        while (!text.empty() && blank(text.back())) {
            text.remove_suffix(1);
        }
        // "2024-2-16 09:30" becomes "2024-2-16". "2024-2-16\t09:30" keeps the tab inside and later
        // fails the day-length test.
        if (const auto space = text.find(' '); space != std::string_view::npos) {
            text = text.substr(0, space); // a time of day after the day
        }
    }
    if ((forms & (kCompactDay | kLooseDay)) && text.size() == 8
        && text.find_first_not_of("0123456789") == std::string_view::npos) {
        if (ReadDigits(text.substr(0, 4), date.year) && ReadDigits(text.substr(4, 2), date.month)
            && ReadDigits(text.substr(6, 2), date.day) && date.year >= 1 && IsValidCivilDate(date)) {
            return date;
        }
        // Eight digits that name no real day end here, because the separated form could not read
        // them either.
        return std::nullopt;
    }
    if (!(forms & kLooseDay)) {
        return std::nullopt;
    }
    const auto sep = text.find_first_of("-/.");
    if (sep == std::string_view::npos) {
        return std::nullopt;
    }
    const char mark = text[sep];
    // Both separators must be the same character: "2024/2/16" reads, but "2024/2-16" does not.
    const auto second = text.find(mark, sep + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto yearText = text.substr(0, sep);
    const auto monthText = text.substr(sep + 1, second - sep - 1);
    // "2024.2.16" splits into "2024", "2" and "16". Anything after the day, such as "16-1", makes
    // dayText too long.
    const auto dayText = text.substr(second + 1);
    // Short fields only: a long run of digits must not overflow on its way in.
    if (yearText.empty() || yearText.size() > 4 || monthText.empty() || monthText.size() > 2 || dayText.empty()
        || dayText.size() > 2) {
        return std::nullopt;
    }
    if (!ReadDigits(yearText, date.year) || !ReadDigits(monthText, date.month) || !ReadDigits(dayText, date.day)
        || date.year < 1 || !IsValidCivilDate(date)) {
        return std::nullopt;
    }
    return date;
}

std::optional<CivilDate> ParseCivilDate(std::string_view text) { return ReadCivilDate(text, kIsoDay); }

std::string FormatCivilDate(const CivilDate& date)
{
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    return std::string(buffer, static_cast<std::size_t>(length));
}

// 2024-02-28 plus 2 days gives 2024-03-01; a negative count goes back.
CivilDate AddDays(const CivilDate& date, int days) { return FromSysDays(ToSysDays(date) + std::chrono::days { days }); }

bool IsWeekend(const CivilDate& date)
{
    const std::chrono::weekday weekday { ToSysDays(date) };
    return weekday == std::chrono::Saturday || weekday == std::chrono::Sunday;
}

int DayOfYear(const CivilDate& date)
{
    const auto newYear = std::chrono::sys_days { std::chrono::year { date.year } / std::chrono::January / 1 };
    // 2024-03-01 is 60 days after 1 January, so the result is 61.
    return static_cast<int>((ToSysDays(date) - newYear).count()) + 1;
}

} // namespace tolvanik
