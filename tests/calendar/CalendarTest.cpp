#include "calendar/CivilDate.h"
#include "calendar/DescribeDay.h"
#include "calendar/LunarDate.h"
#include "calendar/LunarYearTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace tolvanik {

// Found by GoogleTest through the enum's own namespace.
void PrintTo(DayStatus status, std::ostream* os)
{
    const char* names[] = { "Trading", "Weekend", "Holiday", "LunarHoliday" };
    *os << names[static_cast<int>(status)];
}

namespace {

CivilDate Date(const char* text)
{
    const std::optional<CivilDate> date = ParseCivilDate(text);
    EXPECT_TRUE(date.has_value()) << text;
    return date.value_or(CivilDate {});
}

// ---- Trading-day rule and lunar values on the dates that tell the rule apart ----

struct DayCase {
    const char* date;
    int lunar; // expected LunarDate value
    DayStatus status;
};

void PrintTo(const DayCase& c, std::ostream* os) { *os << c.date; }

class TradingDayTest : public testing::TestWithParam<DayCase> { };

TEST_P(TradingDayTest, LunarValueAndStatus)
{
    const DayCase& c = GetParam();
    const CivilDate date = Date(c.date);
    EXPECT_EQ(LunarDate(date), c.lunar);
    EXPECT_EQ(TradingDayStatus(date), c.status);
    EXPECT_EQ(DescribeDay(date), c.status != DayStatus::Trading);
}

const DayCase kSpringFestivalDays[] = {
    { "2024-02-10", 101, DayStatus::Weekend }, // also lunar 01-01
    { "2024-02-12", 103, DayStatus::LunarHoliday },
    { "2024-02-15", 106, DayStatus::LunarHoliday },
    { "2024-02-16", 107, DayStatus::Trading }, // the seventh day is no longer a holiday
    { "2025-02-03", 106, DayStatus::LunarHoliday },
    { "2025-02-04", 107, DayStatus::Trading },
    { "2024-02-29", 120, DayStatus::Trading },
};
INSTANTIATE_TEST_SUITE_P(SpringFestival, TradingDayTest, testing::ValuesIn(kSpringFestivalDays));

const DayCase kOtherLunarHolidays[] = {
    { "2023-06-22", 505, DayStatus::LunarHoliday }, // Dragon Boat, a Thursday
    { "2023-08-22", 707, DayStatus::LunarHoliday }, // Qixi, a Tuesday
    { "2023-09-29", 815, DayStatus::LunarHoliday }, // Mid-Autumn, a Friday
    { "2025-10-06", 815, DayStatus::Holiday }, // the Gregorian list answers first
};
INSTANTIATE_TEST_SUITE_P(OtherLunarHolidays, TradingDayTest, testing::ValuesIn(kOtherLunarHolidays));

const DayCase kLeapMonthDays[] = {
    { "2020-05-22", 430, DayStatus::Trading },
    { "2020-05-23", -401, DayStatus::Weekend },
    { "2020-05-27", -405, DayStatus::Trading }, // 闰04-05 is no 05-05
    { "2020-06-20", -429, DayStatus::Weekend },
    { "2020-06-21", 501, DayStatus::Weekend },
    { "2020-06-25", 505, DayStatus::LunarHoliday }, // the real 5th month follows the leap one
    { "2023-04-05", -215, DayStatus::Holiday }, // Qingming, not the leap-month day
    { "2023-04-06", -216, DayStatus::Trading },
    // The leap 11th month of 2033 runs into 2034: 1 January must still read as leap.
    { "2033-12-21", 1130, DayStatus::Trading },
    { "2033-12-22", -1101, DayStatus::Trading },
    { "2034-01-01", -1111, DayStatus::Weekend },
    { "2034-01-19", -1129, DayStatus::Trading },
    { "2034-01-20", 1201, DayStatus::Trading },
};
INSTANTIATE_TEST_SUITE_P(LeapMonths, TradingDayTest, testing::ValuesIn(kLeapMonthDays));

const DayCase kYearEdges[] = {
    { "1901-01-01", 1111, DayStatus::Holiday }, // first day of the table: no look-back
    { "2024-12-31", 1201, DayStatus::Trading }, // day 366 starts a lunar month
    { "2050-12-31", 1118, DayStatus::Weekend }, // last day of the table
};
INSTANTIATE_TEST_SUITE_P(YearEdges, TradingDayTest, testing::ValuesIn(kYearEdges));

const DayCase kNationalDayEnd[] = {
    { "2019-10-07", 909, DayStatus::Holiday },
    { "2023-10-07", 823, DayStatus::Weekend },
    { "2024-10-08", 906, DayStatus::Trading },
    { "2025-10-08", 817, DayStatus::Trading }, // the exchange closed; the fixed rule does not
    { "2022-10-08", 913, DayStatus::Weekend },
    { "1938-10-08", 815, DayStatus::Weekend },
};
INSTANTIATE_TEST_SUITE_P(NationalDayEnd, TradingDayTest, testing::ValuesIn(kNationalDayEnd));

// Outside the table there is no lunar value, so no lunar holiday is found, but weekends and the
// Gregorian list still count.
const DayCase kOutsideTable[] = {
    { "1900-01-31", 0, DayStatus::Trading }, // Spring Festival 1900
    { "1900-10-02", 0, DayStatus::Holiday }, // a Tuesday
    { "1900-12-31", 0, DayStatus::Trading }, // a Monday
    { "2051-01-01", 0, DayStatus::Weekend }, // a Sunday
    { "2051-01-02", 0, DayStatus::Holiday }, // a Monday
    { "2051-02-13", 0, DayStatus::Trading }, // lunar 01-03 of 2051
};
INSTANTIATE_TEST_SUITE_P(OutsideTable, TradingDayTest, testing::ValuesIn(kOutsideTable));

TEST(TradingDayRule, OctoberSeventhIsClosedEveryYear)
{
    for (int year = 1890; year <= 2060; ++year) {
        EXPECT_TRUE(DescribeDay(CivilDate { year, 10, 7 })) << year;
    }
}

TEST(TradingDayRule, LunarKeys)
{
    EXPECT_EQ(LunarKey(101), "01-01");
    EXPECT_EQ(LunarKey(815), "08-15");
    EXPECT_EQ(LunarKey(1230), "12-30");
    EXPECT_EQ(LunarKey(-405), "闰04-05");
    EXPECT_EQ(LunarKey(-1111), "闰11-11");
    EXPECT_EQ(LunarKey(0), "");
}

// ---- The year table ----

struct RowCase {
    int year;
    LunarYearRow bytes;
    const char* springFestival;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.year; }

// The first day of the first month, the day before it the last day of the 12th month.
void ExpectSpringFestival(const char* text)
{
    const CivilDate springFestival = Date(text);
    EXPECT_EQ(LunarDate(springFestival), 101) << text;
    const int dayBefore = LunarDate(AddDays(springFestival, -1));
    EXPECT_TRUE(dayBefore == 1229 || dayBefore == 1230) << text << ": day before is " << dayBefore;
}

class LunarYearTableTest : public testing::TestWithParam<RowCase> { };

TEST_P(LunarYearTableTest, RowAndSpringFestival)
{
    const RowCase& c = GetParam();
    EXPECT_EQ(kLunarYearTable[static_cast<std::size_t>(c.year - kLunarTableFirstYear)], c.bytes);
    ExpectSpringFestival(c.springFestival);
}

const RowCase kTellingRows[] = {
    { 1901, { 0x0b, 0x52, 0xba, 0x00 }, "1901-02-19" },
    { 1903, { 0x83, 0xa9, 0x37, 0x05 }, "1903-01-29" },
    { 2020, { 0x87, 0xba, 0x55, 0x04 }, "2020-01-25" },
    { 2023, { 0x8a, 0xa6, 0xd5, 0x02 }, "2023-01-22" },
    { 2024, { 0x14, 0x52, 0xda, 0x00 }, "2024-02-10" },
    { 2033, { 0x81, 0xa5, 0x75, 0x0b }, "2033-01-31" },
    { 2034, { 0x0b, 0x52, 0xb6, 0x00 }, "2034-02-19" },
    { 2050, { 0x88, 0x2a, 0xd8, 0x03 }, "2050-01-23" },
};
INSTANTIATE_TEST_SUITE_P(TellingRows, LunarYearTableTest, testing::ValuesIn(kTellingRows));

TEST(LunarYearTable, SpringFestivalCheckpoints)
{
    for (const char* date : { "2000-02-05", "2021-02-12", "2022-02-01", "2025-01-29", "2026-02-17" }) {
        ExpectSpringFestival(date);
    }
}

// Every day of the table's years has a value, and the values run as a lunar calendar does: days
// count up by one within a month, a month of 29 or 30 days is followed by the next month or by
// its own leap month, and a leap month by the month after it.
TEST(LunarYearTable, EveryDayIsWellFormed)
{
    int previous = 0;
    int leapMonths = 0;
    for (CivilDate date { 1901, 1, 1 }; date.year <= 2050; date = AddDays(date, 1)) {
        const int value = LunarDate(date);
        const int month = std::abs(value) / 100;
        const int day = std::abs(value) % 100;
        ASSERT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 30) << FormatCivilDate(date) << ": " << value;
        if (previous != 0) {
            const int previousMonth = std::abs(previous) / 100;
            const int previousDay = std::abs(previous) % 100;
            if (day != 1) {
                ASSERT_EQ(value, previous < 0 ? previous - 1 : previous + 1) << FormatCivilDate(date);
            } else {
                ASSERT_GE(previousDay, 29) << FormatCivilDate(date);
                const int nextMonth = previousMonth % 12 + 1;
                const bool ok = value > 0 ? month == nextMonth : previous > 0 && month == previousMonth;
                ASSERT_TRUE(ok) << FormatCivilDate(date) << ": " << previous << " then " << value;
                leapMonths += value < 0 ? 1 : 0;
            }
        }
        previous = value;
    }
    // Seven leap months in every 19 years: 55 or so in 150.
    EXPECT_GE(leapMonths, 53);
    EXPECT_LE(leapMonths, 57);
}

// ---- Dates ----

TEST(CivilDate, ParsesOnlyRealDaysInIsoForm)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        { "2024-02-29", true },
        { "2000-02-29", true },
        { "0001-01-01", true },
        { "9999-12-31", true },
        { "2023-02-29", false },
        { "1900-02-29", false },
        { "2024-04-31", false },
        { "2024-13-01", false },
        { "2024-00-10", false },
        { "2024-01-00", false },
        { "2024-2-01", false },
        { "2024/02/01", false },
        { "2024-02-01 ", false },
        { "+024-02-01", false },
        { "20240201", false },
        { "", false },
    };
    for (const Case& c : cases) {
        const std::optional<CivilDate> date = ParseCivilDate(c.text);
        EXPECT_EQ(date.has_value(), c.valid) << '"' << c.text << '"';
        if (date) {
            EXPECT_EQ(FormatCivilDate(*date), c.text);
        }
    }
}

TEST(CivilDate, DayArithmetic)
{
    EXPECT_EQ(AddDays(Date("2024-02-28"), 1), Date("2024-02-29"));
    EXPECT_EQ(AddDays(Date("2024-03-01"), -1), Date("2024-02-29"));
    EXPECT_EQ(AddDays(Date("2023-12-31"), 1), Date("2024-01-01"));
    EXPECT_EQ(DayOfYear(Date("2024-12-31")), 366);
    EXPECT_EQ(DayOfYear(Date("2023-12-31")), 365);
    EXPECT_EQ(DayOfYear(Date("2024-03-01")), 61);
    EXPECT_FALSE(IsWeekend(Date("2024-02-16"))); // Friday
    EXPECT_TRUE(IsWeekend(Date("2024-02-17")));
    EXPECT_TRUE(IsWeekend(Date("2024-02-18")));
    EXPECT_FALSE(IsWeekend(Date("2024-02-19"))); // Monday
}

} // namespace
} // namespace tolvanik
