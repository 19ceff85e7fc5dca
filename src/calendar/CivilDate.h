#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tolvanik {

// A day of the proleptic Gregorian calendar, with no time of day and no time zone.
struct CivilDate {
    int year = 1970;
    int month = 1;
    int day = 1;

    friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

bool IsValidCivilDate(const CivilDate& date);

// The written forms of a day that ReadCivilDate may accept; they combine with |.
enum DayForms : unsigned {
    kIsoDay = 1, // "2024-02-16", exactly
    kCompactDay = 2, // "20240216"
    // "2024-2-16", "2024/02/16", "2024.2.16", blanks around it and a time after a space ignored;
    // years 1 to 9999. The forms the quote and history services write.
    kLooseDay = 4,
};

// The one reader of days: the text in one of the allowed forms naming a real day, else nullopt.
std::optional<CivilDate> ReadCivilDate(std::string_view text, unsigned forms);

// Exactly "YYYY-MM-DD" naming a real day (years 0000 to 9999); anything else gives nullopt.
std::optional<CivilDate> ParseCivilDate(std::string_view text);

// "YYYY-MM-DD".
std::string FormatCivilDate(const CivilDate& date);

CivilDate AddDays(const CivilDate& date, int days);

bool IsWeekend(const CivilDate& date);

// 1 for 1 January, 366 for 31 December of a leap year.
int DayOfYear(const CivilDate& date);

} // namespace tolvanik
