#pragma once

#include "quotes/HttpClient.h"

#include <optional>
#include <string>
#include <vector>

namespace tolvanik {

class Fetcher;

// The time a whole monitoring tick may take, network waits and tries included.
constexpr std::chrono::seconds kTickBudget { 10 };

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
    // One answer per code list, in order. This one asks one after another and stops asking once
    // the deadline has passed or the source was cancelled.
    virtual std::vector<QuoteAnswer> fetchQuoteBatches(const std::vector<std::string>& codeLists);
    // The time by which the current tick's requests must end; nullopt: each request's own limit.
    void setDeadline(std::optional<SteadyTime> deadline) { m_deadline = deadline; }
    std::optional<SteadyTime> deadline() const { return m_deadline; }
    // True once monitoring was stopped: what the tick has not written yet is not written.
    virtual bool cancelled() const { return false; }

protected:
    std::optional<SteadyTime> m_deadline;
};

// The real-time quote service: GET <base>/q=<codes> through the Fetcher's quote client.
class HttpQuoteSource final : public QuoteSource {
public:
    HttpQuoteSource(Fetcher& fetcher, std::string baseUrl);
    QuoteAnswer fetchQuotes(const std::string& codeList) override;
    // All batches at once, at most four in flight to the service.
    std::vector<QuoteAnswer> fetchQuoteBatches(const std::vector<std::string>& codeLists) override;
    bool cancelled() const override;

private:
    std::string urlFor(const std::string& codeList) const;

    Fetcher& m_fetcher;
    std::string m_baseUrl;
};

} // namespace tolvanik
