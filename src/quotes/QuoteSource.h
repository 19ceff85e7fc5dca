#pragma once

#include <string>

namespace tolvanik {

class Fetcher;

struct QuoteAnswer {
    std::string text; // lower-cased UTF-8 text; empty when nothing came
    std::string failure; // why nothing came (network), empty otherwise
};

// Where the refreshes get their quote lines; tests substitute canned answers.
class QuoteSource {
public:
    virtual ~QuoteSource() = default;
    // codeList: codes joined by "," (at most 58 of them).
    virtual QuoteAnswer fetchQuotes(const std::string& codeList) = 0;
};

// The real-time quote service: GET <base>/q=<codes> through FetchText.
class HttpQuoteSource final : public QuoteSource {
public:
    HttpQuoteSource(Fetcher& fetcher, std::string baseUrl);
    QuoteAnswer fetchQuotes(const std::string& codeList) override;

private:
    Fetcher& m_fetcher;
    std::string m_baseUrl;
};

} // namespace tolvanik
