/*
 * Turns code lists into quote requests. The base QuoteSource asks for one list at a time through
 * fetchQuotes and answers cancelled or out-of-budget lists without asking. HttpQuoteSource builds
 * "<base>/q=<codes>" addresses and sends them through the Fetcher, either one at a time under the
 * tick's deadline or all together through FetchTexts. Each FetchOutcome becomes a QuoteAnswer
 * whose failure is set only when no text came.
 */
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

QuoteAnswer answerFrom(FetchOutcome outcome)
{
    QuoteAnswer answer;
    answer.text = std::move(outcome.text);
    // An empty text is a failure even when the fetcher gave no error, so the caller always has a
    // reason to log.
    if (answer.text.empty())
        answer.failure = outcome.lastError.empty() ? "no answer" : outcome.lastError;
    return answer;
}

} // namespace

HttpQuoteSource::HttpQuoteSource(Fetcher& fetcher, std::string baseUrl)
    : m_fetcher(fetcher)
    , m_baseUrl(std::move(baseUrl))
{
}

std::vector<QuoteAnswer> QuoteSource::fetchQuoteBatches(const std::vector<std::string>& codeLists)
{
    std::vector<QuoteAnswer> answers;
    answers.reserve(codeLists.size());
    for (const auto& list : codeLists) {
        if (cancelled()) {
            answers.push_back({ {}, "cancelled" });
        } else if (m_deadline && std::chrono::steady_clock::now() >= *m_deadline) {
            answers.push_back({ {}, "time budget spent" });
        } else {
            answers.push_back(fetchQuotes(list));
        }
    }
    return answers;
}

std::string HttpQuoteSource::urlFor(const std::string& codeList) const
{
    return m_baseUrl + "/q=" + trimBlanks(codeList);
}

QuoteAnswer HttpQuoteSource::fetchQuotes(const std::string& codeList)
{
    // The tick's deadline is put on the fetcher for this one request and cleared afterwards, so
    // later requests through the same fetcher are not bound by it.
    m_fetcher.setDeadline(m_deadline);
    QuoteAnswer answer = answerFrom(m_fetcher.FetchTextDetailed(urlFor(codeList), 0));
    m_fetcher.setDeadline(std::nullopt);
    return answer;
}

std::vector<QuoteAnswer> HttpQuoteSource::fetchQuoteBatches(const std::vector<std::string>& codeLists)
{
    std::vector<std::string> urls;
    urls.reserve(codeLists.size());
    for (const auto& list : codeLists)
        urls.push_back(urlFor(list));
    // Without a tick deadline the batches still get one, now plus kTickBudget (10 s), so
    // FetchTexts always has an end time.
    const SteadyTime deadline = m_deadline.value_or(std::chrono::steady_clock::now() + kTickBudget);
    std::vector<QuoteAnswer> answers;
    answers.reserve(urls.size());
    for (FetchOutcome& o : m_fetcher.FetchTexts(urls, deadline))
        answers.push_back(answerFrom(std::move(o)));
    return answers;
}

bool HttpQuoteSource::cancelled() const { return m_fetcher.cancelled(); }

} // namespace tolvanik
