#pragma once

#include "quotes/QuoteSource.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tolvanik::test {

// A quote line in the service's layout: v_<code>="…~…"; with 50 fields. Field numbers are
// ExtractField's (1-based); fields not given are "0".
std::string QuoteLine(const std::string& code, const std::string& price, const std::map<int, std::string>& fields = {},
    bool nameTheCode = true);

// Answers with whatever the test's function makes of the requested codes, and records requests.
class FakeQuoteSource final : public QuoteSource {
public:
    using Answer = std::function<std::string(const std::vector<std::string>& codes)>;
    explicit FakeQuoteSource(Answer answer)
        : m_answer(std::move(answer))
    {
    }
    QuoteAnswer fetchQuotes(const std::string& codeList) override;
    const std::vector<std::vector<std::string>>& requests() const { return m_requests; }

private:
    Answer m_answer;
    std::vector<std::vector<std::string>> m_requests;
};

// Every requested code quoted at the price the map holds for it ("10.00" when absent). The map is
// read at each request, so a test can change prices between ticks; a temporary map is copied.
FakeQuoteSource::Answer PricesFrom(const std::map<std::string, std::string>& prices);
FakeQuoteSource::Answer PricesFrom(std::map<std::string, std::string>&& prices);

} // namespace tolvanik::test
