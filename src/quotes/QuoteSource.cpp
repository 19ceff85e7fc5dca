#include "quotes/QuoteSource.h"

#include "quotes/Fetch.h"

namespace tolvanik {

namespace {

std::string trimBlanks(const std::string& s)
{
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

} // namespace

HttpQuoteSource::HttpQuoteSource(Fetcher& fetcher, std::string baseUrl)
    : m_fetcher(fetcher)
    , m_baseUrl(std::move(baseUrl))
{
}

QuoteAnswer HttpQuoteSource::fetchQuotes(const std::string& codeList)
{
    FetchOutcome outcome = m_fetcher.FetchTextDetailed(m_baseUrl + "/q=" + trimBlanks(codeList), 0);
    QuoteAnswer answer;
    answer.text = std::move(outcome.text);
    if (answer.text.empty())
        answer.failure = outcome.lastError.empty() ? "no answer" : outcome.lastError;
    return answer;
}

} // namespace tolvanik
