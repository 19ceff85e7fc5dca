/*
 * Builds fake quote-service text for tests. QuoteLine lays out one 50-field line joined by tildes.
 * fetchQuotes splits the comma list into codes, records them and asks the test's function for the
 * text. PricesFrom builds such a function from a code-to-price map.
 */
#include "support/FakeQuoteSource.h"

namespace tolvanik::test {

std::string QuoteLine(
    const std::string& code, const std::string& price, const std::map<int, std::string>& fields, bool nameTheCode)
{
    std::string line = nameTheCode ? "v_" + code + "=\"1" : "1";
    for (int n = 2; n <= 50; ++n) {
        std::string value = "0";
        if (n == 2)
            value = "名称";
        else if (n == 3)
            value = code.size() > 2 ? code.substr(2) : code;
        else if (n == 4)
            value = price;
        if (auto it = fields.find(n); it != fields.end())
            value = it->second;
        line += "~" + value;
    }
    line += "~\";";
    return line;
}

QuoteAnswer FakeQuoteSource::fetchQuotes(const std::string& codeList)
{
    std::vector<std::string> codes;
    std::size_t start = 0;
    // Empty pieces are skipped: "a,,b," yields a and b, and an empty list records an empty
    // request.
    while (start <= codeList.size()) {
        auto comma = codeList.find(',', start);
        if (comma == std::string::npos)
            comma = codeList.size();
        if (comma > start)
            codes.push_back(codeList.substr(start, comma - start));
        start = comma + 1;
    }
    m_requests.push_back(codes);
    QuoteAnswer a;
    a.text = m_answer(codes);
    // A test's function simulates a failed fetch by returning empty text.
    if (a.text.empty())
        a.failure = "fake: no answer";
    return a;
}

namespace {

std::string answerFrom(const std::map<std::string, std::string>& prices, const std::vector<std::string>& codes)
{
    std::string text;
    for (const auto& c : codes) {
        auto it = prices.find(c);
        text += QuoteLine(c, it == prices.end() ? "10.00" : it->second) + "\n";
    }
    return text;
}

} // namespace

FakeQuoteSource::Answer PricesFrom(const std::map<std::string, std::string>& prices)
{
    // Only a reference is captured, so the map must outlive the returned function.
    return [&prices](const std::vector<std::string>& codes) { return answerFrom(prices, codes); };
}

FakeQuoteSource::Answer PricesFrom(std::map<std::string, std::string>&& prices)
{
    return [prices = std::move(prices)](const std::vector<std::string>& codes) { return answerFrom(prices, codes); };
}

} // namespace tolvanik::test
