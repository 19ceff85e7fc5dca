#pragma once

#include <string>
#include <string_view>

namespace tolvanik {

// The pinyin initial of each level-1 GB2312 character of the name (upper case); every other
// character is copied unchanged, so the result has one character per input character.
std::string PinyinInitials(std::string_view utf8Name);

} // namespace tolvanik
