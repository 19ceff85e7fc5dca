#include "calendar/LunarDate.h"

#include "calendar/LunarYearTable.h"

#include <array>
#include <cstdlib>

namespace tolvanik {

int LunarDate(const CivilDate& date)
{
    if (date.year < kLunarTableFirstYear || date.year > kLunarTableLastYear) {
        return 0;
    }
    const LunarYearRow& row = kLunarYearTable[static_cast<std::size_t>(date.year - kLunarTableFirstYear)];
    const int start = row[0] & 0x7f;
    const int mask = row[1] * 256 + row[2];
    const int leap = row[3];

    // Month numbers of the row, a leap month written as the negative of the month it repeats.
    std::array<int, 16> months {};
    months[0] = (row[0] & 0x80) != 0 ? 12 : 11;
    for (std::size_t k = 0; k + 1 < months.size(); ++k) {
        months[k + 1] = months[k] == leap ? -leap : std::abs(months[k]) % 12 + 1;
    }
    std::array<int, 16> lengths {};
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        lengths[k] = (mask >> (15 - k)) & 1 ? 30 : 29;
    }

    const int n = DayOfYear(date) - 1;
    int month = 0;
    int day = 0;
    if (n <= lengths[0] - start) {
        day = start + n;
        month = months[0];
        // The row cannot say that month 0 is a leap month begun the year before (the leap 11th
        // month of 2033 runs into 2034); the last day of that year can.
        if (date.year > kLunarTableFirstYear && LunarDate(CivilDate { date.year - 1, 12, 31 }) < 0) {
            month = -month;
        }
    } else {
        int counted = lengths[0] - start;
        std::size_t i = 1;
        while (i + 1 < months.size() && counted < n && counted + lengths[i] < n) {
            counted += lengths[i];
            ++i;
        }
        month = months[i];
        day = n - counted;
    }
    return month > 0 ? month * 100 + day : month * 100 - day;
}

} // namespace tolvanik
