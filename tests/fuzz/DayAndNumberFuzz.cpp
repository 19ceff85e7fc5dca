// Days and numbers: every reader accepts only what it can give back unchanged, and a number the
// user may store is finite, not negative and below the limit.
#include "calendar/CivilDate.h"
#include "store/Database.h"
#include "store/Number.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tolvanik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto v = ParseDecimal(text)) {
        if (!std::isfinite(*v))
            std::abort();
        const double cents = RoundToCents(*v);
        if (!std::isfinite(cents) || std::fabs(cents - *v) > 0.005 + std::fabs(*v) * 1e-12)
            std::abort();
    }
    const UserValue user = ParseUserValue("field", text);
    if (user.ok() != user.error.empty())
        std::abort();
    if (user.value && !(*user.value >= 0 && *user.value < kUserValueLimit))
        std::abort();
    if (!user.ok() && (user.value || user.error.rfind("field", 0) != 0 || user.error.size() > 200))
        std::abort();

    for (unsigned forms = 1; forms <= (kIsoDay | kCompactDay | kLooseDay); ++forms) {
        if (auto day = ReadCivilDate(text, forms)) {
            if (!IsValidCivilDate(*day) || ParseCivilDate(FormatCivilDate(*day)) != day)
                std::abort();
        }
    }
    if (auto iso = NormalizeDay(text)) {
        if (!ParseCivilDate(*iso))
            std::abort();
    }
    return 0;
}
