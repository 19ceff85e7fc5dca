#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvanik {

bool IsValidUtf8(std::string_view text);
// GBK (read as GB18030, its superset) to UTF-8; a byte sequence that is not GBK becomes U+FFFD.
// lowerAscii also changes A-Z to a-z on the way.
std::string GbkToUtf8(std::string_view gbk, bool lowerAscii = false);
// UTF-8 to GBK; nullopt when a character has no GBK form.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);
// Changes ASCII A-Z only; every other byte passes unchanged.
std::string AsciiLower(std::string_view text);
void AsciiLowerInPlace(std::string& text);
// Length in bytes of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t Utf8SequenceLength(unsigned char lead);

} // namespace tolvanik
