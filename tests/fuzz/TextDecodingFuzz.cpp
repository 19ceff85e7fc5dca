// Text decoding: whatever the bytes, the program's text is valid UTF-8 and no byte is read past
// the body.
#include "quotes/Fetch.h"
#include "quotes/TextEncoding.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tolvanik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (bool lower : { false, true }) {
        const std::string text = DecodeBody(body, lower);
        if (!IsValidUtf8(text) || text.find('\0') != std::string::npos)
            std::abort();
        if (lower && AsciiLower(text) != text)
            std::abort();
    }
    if (!IsValidUtf8(GbkToUtf8(body)))
        std::abort();
    if (IsValidUtf8(body)) {
        if (auto gbk = Utf8ToGbk(body); gbk && !IsValidUtf8(GbkToUtf8(*gbk)))
            std::abort();
    }
    for (char c : body)
        Utf8SequenceLength(static_cast<unsigned char>(c));
    return 0;
}
