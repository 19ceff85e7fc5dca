#pragma once

#include "calendar/CivilDate.h"

namespace tolvanik {

// The lunar month and day of a Gregorian date as one number: month * 100 + day in an ordinary
// month (815 = the 15th of the 8th month), the negative of that in a leap month (-405 = the 5th
// of the leap 4th month), and 0 for a date outside the years 1901 to 2050.
int LunarDate(const CivilDate& date);

} // namespace tolvanik
