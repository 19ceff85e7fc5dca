#pragma once

#include "quotes/FieldExtraction.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvanik {

// Field positions of a quote record, numbered as ExtractField numbers them.
namespace QuoteField {
constexpr int Code = 3; // the six digits, without the market
constexpr int Price = 4;
constexpr int PreviousClose = 5;
constexpr int Open = 6;
constexpr int IndexVolume = 7;
constexpr int OuterVolume = 8;
constexpr int InnerVolume = 9;
constexpr int Bid1 = 10; // bids at 10, 12, … 18; their volumes at 11, 13, … 19
constexpr int Ask1 = 20; // asks at 20, 22, … 28; their volumes at 21, 23, … 29
constexpr int Change = 32;
constexpr int ChangePercent = 33;
constexpr int High = 34;
constexpr int Low = 35;
constexpr int Volume = 37;
constexpr int Amount = 38;
constexpr int TurnoverRate = 39;
constexpr int Zf = 40;
constexpr int FloatMarketValue = 45;
constexpr int TotalMarketValue = 46;
constexpr int PriceToBook = 47;
constexpr int LimitUp = 48;
constexpr int LimitDown = 49;
constexpr int LastRead = LimitDown; // no reader needs a field after this one
} // namespace QuoteField

// Cuts an answer into lines at CR, LF or CR LF. A break at the very end starts no further line,
// an empty line between records is a line, and a zero byte ends the text.
std::vector<std::string_view> SplitQuoteLines(std::string_view text);

// The code a line names in front of its first field ("v_sh600000=" names "sh600000"), lower case;
// empty when the line names none.
std::string_view NamedCode(std::string_view line);

// A number in the C locale's form (digits, one '.', optional sign and exponent), whole text only.
std::optional<double> ParseNumber(std::string_view text);

} // namespace tolvanik
