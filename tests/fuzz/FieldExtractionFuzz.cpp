// Field extraction: the splitter and the one-field reader agree, and line cutting and the named
// code stay inside their text. Input: first byte the separator, the rest the line.
#include "quotes/FieldExtraction.h"
#include "quotes/QuoteRecord.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tolvanik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char separator = static_cast<char>(data[0]);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    FieldSplitter fields(text, separator);
    for (int n = -1; n <= fields.count() + 2; ++n) {
        if (ExtractField(text, std::string_view(&separator, 1), n) != fields.field(n))
            std::abort();
    }
    FieldSplitter firstFields(text, separator, 4);
    for (int n = 1; n <= 3; ++n) {
        if (firstFields.field(n) != fields.field(n))
            std::abort();
    }
    for (std::string_view line : SplitQuoteLines(text)) {
        if (line.data() < text.data() || line.data() + line.size() > text.data() + text.size())
            std::abort();
        if (line.find_first_of("\r\n") != std::string_view::npos)
            std::abort();
        const std::string_view code = NamedCode(line);
        if (!code.empty() && line.find(code) == std::string_view::npos)
            std::abort();
    }
    return 0;
}
