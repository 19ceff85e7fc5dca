/*
 * Runs a loopback HTTP server that imitates several quote services and can be told to misbehave.
 * One pre-routing handler takes every request, picks the service by path, counts the request and
 * takes the next fault. A queued fault comes first, otherwise the run-wide one. The handler then
 * either fails the whole response or passes the fault on, and only the quote service reacts to the
 * line-level faults. Quote lines come from one shared QuoteBook under its own mutex, faults sit
 * under a second mutex, and a third mutex with a condition variable lets stop() cut short a delay
 * in progress.
 */
#include "SimulatedMarket.h"

#include "DetailFeed.h"
#include "HistoryFeed.h"
#include "KlineFeed.h"
#include "QuoteBook.h"
#include "SimStocks.h"
#include "SimSupport.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace tolvanik::embedded {
// This trade sheet is sent unchanged for every valid request on the /cjmx/ path.
extern const std::string_view kTradeSheetXls;
} // namespace tolvanik::embedded

namespace tolvanik::sim {
namespace {

// ParseFault and FaultName both search this table, so a fault without an entry can be neither
// chosen by name nor printed.
constexpr std::array<std::pair<Fault, std::string_view>, 11> kFaultNames = { {
    { Fault::None, "none" },
    { Fault::Delay, "delay" },
    { Fault::Http500, "http500" },
    { Fault::DropMidBody, "drop" },
    { Fault::Garbage, "garbage" },
    { Fault::FewerLines, "fewer-lines" },
    { Fault::MoreLines, "more-lines" },
    { Fault::EmptyLineBetween, "empty-line" },
    { Fault::NonNumericPrice, "non-numeric-price" },
    { Fault::NoneMatch, "none-match" },
    { Fault::BadUtf8, "bad-utf8" },
} };

// Stands in for each unknown code, and for the first record under Fault::NoneMatch.
constexpr std::string_view kNoneMatch = "v_pv_none_match=\"1\";\n";
constexpr std::string_view kGbkText = "text/plain; charset=GBK";
// Under Fault::BadUtf8 this goes into field 40 of one record, or into a none-match line.
constexpr std::string_view kBadUtf8Note = "charset=utf-8\xFF\xFE";
// Codes offered as the unasked-for line of Fault::MoreLines; the first not in the request is used.
constexpr std::array<std::string_view, 3> kExtraCodes = { "sh600000", "sz000001", "sh601398" };

// Keeps empty pieces between commas, but a trailing comma adds no piece: "a,,b" gives three codes
// and "a," gives one. Empty pieces are not known codes, so each gets the none-match line.
std::vector<std::string_view> SplitCodes(std::string_view list)
{
    std::vector<std::string_view> codes;
    while (!list.empty()) {
        const auto comma = list.find(',');
        codes.push_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view {} : list.substr(comma + 1);
    }
    return codes;
}

// Built and converted to GBK once; each call returns a copy.
std::string NotFoundPage()
{
    static const std::string page = Gbk("<!DOCTYPE html>\n<html><head><title>页面没有找到</title></head>"
                                        "<body><p>页面没有找到</p></body></html>\n");
    return page;
}

} // namespace

std::optional<Fault> ParseFault(std::string_view name)
{
    for (const auto& [fault, faultName] : kFaultNames) {
        if (faultName == name) {
            return fault;
        }
    }
    return std::nullopt;
}

// Falls back to "none" for a value missing from kFaultNames.
std::string_view FaultName(Fault fault)
{
    for (const auto& [candidate, name] : kFaultNames) {
        if (candidate == fault) {
            return name;
        }
    }
    return "none";
}

struct SimulatedMarket::Impl {
    explicit Impl(SimOptions opts)
        : options(opts)
        , quotes(opts.seed)
    {
    }

    void handle(const httplib::Request& request, httplib::Response& response);
    void serveQuotes(std::string_view codeList, Fault fault, httplib::Response& response);
    void serveControl(const httplib::Request& request, httplib::Response& response);
    Fault nextFault();
    // Waits for the configured delay; returns early when the market stops.
    void pause();
    static void send(httplib::Response& response, std::string body, std::string_view contentType, bool drop);

    SimOptions options;
    // Serialises every QuoteBook call, because httplib runs handlers on several threads and
    // QuoteBook is not thread-safe.
    std::mutex quoteMutex;
    QuoteBook quotes;

    // Guards runFault and queuedFaults. Control requests and the public setters change them while
    // handlers read them.
    std::mutex faultMutex;
    Fault runFault = Fault::None;
    std::deque<Fault> queuedFaults;
    // Counts only requests to the known service paths; 404s and /_sim/fault calls are not counted.
    std::atomic<std::uint64_t> requests { 0 };

    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    int port = 0;
    // stopMutex, stopSignal and stopping let stop() wake a handler sleeping in pause(), so it need
    // not wait out the delay.
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;
};

// Queued faults are used one per request, oldest first, and the run-wide fault applies only when
// the queue is empty. For example, after setFault(Delay) and queueFaults({Http500}), the next
// request gets a 500 and later ones are delayed.
Fault SimulatedMarket::Impl::nextFault()
{
    std::lock_guard lock(faultMutex);
    if (!queuedFaults.empty()) {
        const Fault fault = queuedFaults.front();
        queuedFaults.pop_front();
        return fault;
    }
    return runFault;
}

void SimulatedMarket::Impl::pause()
{
    std::unique_lock lock(stopMutex);
    // The predicate makes the wait return at once when stop() comes before or during it, and it
    // guards against spurious wake-ups.
    stopSignal.wait_for(lock, options.delay, [this] { return stopping; });
}

void SimulatedMarket::Impl::send(httplib::Response& response, std::string body, std::string_view contentType, bool drop)
{
    if (!drop) {
        // set_content would copy; quote bodies for a large batch are worth moving.
        response.body = std::move(body);
        response.set_header("Content-Type", std::string(contentType));
        return;
    }
    // Promise the whole length, write half of it and give up: the client sees the connection close mid-body.
    auto shared = std::make_shared<std::string>(std::move(body));
    const std::size_t length = shared->size();
    response.set_content_provider(
        length, std::string(contentType).c_str(), [shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            // The max keeps half at one or more, so even a one-byte body gets a write before the
            // provider gives up.
            const std::size_t half = std::max<std::size_t>(1, shared->size() / 2);
            if (offset < half) {
                sink.write(shared->data() + offset, half - offset);
            }
            return false;
        });
}

void SimulatedMarket::Impl::serveQuotes(std::string_view codeList, Fault fault, httplib::Response& response)
{
    const std::vector<std::string_view> codes = SplitCodes(codeList);
    std::string body;
    // Sized at about 420 bytes per quote line, with a little room for an extra line.
    body.reserve(codes.size() * 420 + 64);

    if (fault == Fault::Garbage) {
        // The request counter keys the hash. Each request's garbage therefore differs, while the
        // same seed and request number give the same bytes: 32 blocks of 8 bytes, 256 in all.
        const std::uint64_t request = requests.load();
        for (std::uint64_t i = 0; i < 256; i += 8) {
            const std::uint64_t bits = Hash4(options.seed, request, 30, i);
            // Copies each hash's raw bytes, so their order follows the host's byte order.
            body.append(reinterpret_cast<const char*>(&bits), 8);
        }
    } else {
        // Held for the whole batch, so no other request's steps interleave with this response's
        // walks.
        std::lock_guard lock(quoteMutex);
        // FewerLines drops the last requested code: three codes give two lines, and an empty list
        // stays at zero instead of wrapping.
        const std::size_t count = fault == Fault::FewerLines && !codes.empty() ? codes.size() - 1 : codes.size();
        bool noteWritten = false;
        for (std::size_t i = 0; i < count; ++i) {
            const SimStock* stock = FindSimStock(codes[i]);
            // NoneMatch forces the none-match line for the first code even when that code is
            // known, so that code's walk does not advance on this request.
            if (stock == nullptr || (i == 0 && fault == Fault::NoneMatch)) {
                body += kNoneMatch;
            } else {
                const bool first = i == 0;
                // Only the first known code carries the note; noteWritten stops the rest.
                const bool note = fault == Fault::BadUtf8 && !noteWritten;
                quotes.appendQuote(
                    body, *stock, first && fault == Fault::NonNumericPrice ? "abc" : "", note ? kBadUtf8Note : "");
                noteWritten = noteWritten || note;
            }
            // The extra newline follows the first line whatever it was, a none-match line
            // included.
            if (i == 0 && fault == Fault::EmptyLineBetween) {
                body += '\n';
            }
        }
        // When no known code took the note, a none-match line carries it, so BadUtf8 puts the note
        // in the body even for an empty or unknown code list.
        if (fault == Fault::BadUtf8 && !noteWritten) {
            body += "v_pv_none_match=\"";
            body += kBadUtf8Note;
            body += "\";\n";
        }
        // Quotes the first of kExtraCodes that was not requested, which also advances that code's
        // walk. If all three were requested, no extra line is added.
        if (fault == Fault::MoreLines) {
            for (std::string_view extra : kExtraCodes) {
                if (std::find(codes.begin(), codes.end(), extra) == codes.end()) {
                    quotes.appendQuote(body, *FindSimStock(extra));
                    break;
                }
            }
        }
    }
    // DropMidBody is applied after the body is built, so the walks have already advanced although
    // the client sees a cut-off answer.
    send(response, std::move(body), kGbkText, fault == Fault::DropMidBody);
}

// A missing or unknown mode, or a count that is not a whole non-negative number, gets status 400
// and the list of mode names. With count=N the fault is queued N times, so count=0 queues nothing.
// Without count, the fault becomes the run-wide fault.
void SimulatedMarket::Impl::serveControl(const httplib::Request& request, httplib::Response& response)
{
    const std::optional<Fault> fault = ParseFault(request.get_param_value("mode"));
    std::size_t count = 0;
    bool countOk = true;
    if (request.has_param("count")) {
        const std::string text = request.get_param_value("count");
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
        countOk = ec == std::errc {} && ptr == text.data() + text.size();
    }
    if (!fault || !countOk) {
        response.status = 400;
        std::string names;
        for (const auto& entry : kFaultNames) {
            // Separates the names with single spaces and puts none before the first.
            names += names.empty() ? "" : " ";
            names += entry.second;
        }
        response.set_content("usage: /_sim/fault?mode=NAME[&count=N]; modes: " + names + "\n", "text/plain");
        return;
    }
    std::lock_guard lock(faultMutex);
    if (request.has_param("count")) {
        queuedFaults.insert(queuedFaults.end(), count, *fault);
    } else {
        runFault = *fault;
    }
    response.set_content("ok\n", "text/plain");
}

void SimulatedMarket::Impl::handle(const httplib::Request& request, httplib::Response& response)
{
    const std::string_view path = request.path;
    // /_sim/fault and unknown paths return before the request is counted or a fault is taken, so
    // they neither use up queued faults nor suffer them.
    enum class Service { Quotes, History, Sheet, TradeText, Detail, Kline } service;
    if (path.starts_with("/q=")) {
        service = Service::Quotes;
    } else if (path == "/service/chddata.html") {
        service = Service::History;
    } else if (path.starts_with("/cjmx/")) {
        service = Service::Sheet;
    } else if (path == "/downxls.php") {
        service = Service::TradeText;
    } else if (path == "/data/index.php") {
        service = Service::Detail;
    } else if (path == "/ifzqgtimg/appstock/app/newfqkline/get") {
        service = Service::Kline;
    } else if (path == "/_sim/fault") {
        serveControl(request, response);
        return;
    } else {
        response.status = 404;
        response.set_content("not found\n", "text/plain");
        return;
    }

    ++requests;
    Fault fault = nextFault();
    // After a delay the answer is normal, so one fault never both delays and breaks a response.
    if (fault == Fault::Delay) {
        pause();
        fault = Fault::None;
    }
    // The 500 applies to every service, not only to quotes.
    if (fault == Fault::Http500) {
        response.status = 500;
        response.set_content("Internal Server Error\n", "text/plain");
        return;
    }
    // The other services react only to DropMidBody; Garbage and the line faults leave their
    // answers unchanged.
    const bool drop = fault == Fault::DropMidBody;
    switch (service) {
    case Service::Quotes:
        // Everything after "/q=" is the comma-separated code list.
        serveQuotes(path.substr(3), fault, response);
        break;
    case Service::History:
        send(response,
            DailyHistoryCsv(options.seed, request.get_param_value("code"), request.get_param_value("start"),
                request.get_param_value("end"), request.get_param_value("fields")),
            "text/csv; charset=GBK", drop);
        break;
    case Service::Sheet: {
        // /cjmx/<YYYY>/<YYYYMMDD>/<m><6 digits>.xls
        const std::string_view rest = path.substr(6);
        // The path must be 25 characters: four for the year, '/', eight for the day (its first
        // four equal to the year), '/', seven for the market digit and code, then ".xls". The
        // slashes sit at offsets 4 and 13.
        const bool shaped = rest.size() == 4 + 1 + 8 + 1 + 7 + 4 && rest[4] == '/' && rest[13] == '/'
            && rest.ends_with(".xls") && rest.substr(0, 4) == rest.substr(5, 4);
        const auto day = shaped ? ParseDay(rest.substr(5, 8)) : std::nullopt;
        const SimStock* stock = shaped ? StockFromMarketDigitCode(rest.substr(14, 7)) : nullptr;
        // Weekend days, unknown codes, indices and malformed paths all get the not-found page.
        if (day && IsWeekday(*day) && stock != nullptr && !stock->isIndex) {
            send(response, std::string(embedded::kTradeSheetXls), "application/vnd.ms-excel", drop);
        } else {
            // The dead service answered with an HTML page and status 200 instead of a file.
            send(response, NotFoundPage(), "text/html; charset=GBK", drop);
        }
        break;
    }
    case Service::TradeText:
        send(response,
            TradeDetailText(options.seed, request.get_param_value("date"), request.get_param_value("symbol")), kGbkText,
            drop);
        break;
    case Service::Detail:
        send(response,
            DetailFeedAnswer(options.seed, request.get_param_value("action"), request.get_param_value("c"),
                request.get_param_value("p"), BeijingToday()),
            kGbkText, drop);
        break;
    case Service::Kline:
        send(response, DailyKlineJson(options.seed, request.get_param_value("param")), "application/json", drop);
        break;
    }
}

SimulatedMarket::SimulatedMarket(SimOptions options)
    : m_impl(std::make_unique<Impl>(options))
{
}

SimulatedMarket::~SimulatedMarket() { stop(); }

// A second call while the server is running returns the existing port without binding again.
int SimulatedMarket::start(int port)
{
    if (m_impl->server) {
        return m_impl->port;
    }
    auto server = std::make_unique<httplib::Server>();
    // Short keep-alive so that stop() never waits long on a client's idle connection.
    server->set_keep_alive_timeout(1);
    // Lets one connection carry up to 100000 requests before the server closes it.
    server->set_keep_alive_max_count(100000);
    // Headers and body go out in separate writes; without this, delayed ACKs cost 40 ms a request.
    server->set_tcp_nodelay(true);
    // This handler answers every request, so no routes are registered and httplib's own routing
    // never runs.
    server->set_pre_routing_handler(
        [impl = m_impl.get()](const httplib::Request& request, httplib::Response& response) {
            impl->handle(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
    // bind_to_any_port returns the chosen port or -1, a fixed port gives itself or -1, and either
    // failure throws.
    const int bound
        = port == 0 ? server->bind_to_any_port("127.0.0.1") : (server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    {
        std::lock_guard lock(m_impl->stopMutex);
        // Cleared so that a market restarted after stop() still waits out its delays.
        m_impl->stopping = false;
    }
    // finished ends the wait below if listen_after_bind returns without ever running, so start()
    // does not spin forever.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The raw pointer stays valid after the server moves into m_impl, because moving the
    // unique_ptr does not move the Server.
    httplib::Server* raw = server.get();
    m_impl->listener = std::thread([raw, finished] {
        raw->listen_after_bind();
        *finished = true;
    });
    // The socket already accepts connections; waiting here makes stop() right after start() safe.
    while (!raw->is_running() && !*finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_impl->server = std::move(server);
    m_impl->port = bound;
    return bound;
}

// Sets stopping and wakes the waiters before server->stop(), so handlers in pause() return and
// shutdown does not sit out their delays. Without a running server it does nothing, so the
// destructor's call is harmless after an explicit stop().
void SimulatedMarket::stop()
{
    if (!m_impl->server) {
        return;
    }
    {
        std::lock_guard lock(m_impl->stopMutex);
        m_impl->stopping = true;
    }
    m_impl->stopSignal.notify_all();
    m_impl->server->stop();
    if (m_impl->listener.joinable()) {
        m_impl->listener.join();
    }
    m_impl->server.reset();
    m_impl->port = 0;
}

int SimulatedMarket::port() const { return m_impl->port; }

std::string SimulatedMarket::baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_impl->port); }

void SimulatedMarket::setFault(Fault fault)
{
    std::lock_guard lock(m_impl->faultMutex);
    m_impl->runFault = fault;
}

void SimulatedMarket::queueFaults(std::vector<Fault> faults)
{
    std::lock_guard lock(m_impl->faultMutex);
    m_impl->queuedFaults.insert(m_impl->queuedFaults.end(), faults.begin(), faults.end());
}

// Derives the price from the seed without touching the QuoteBook, so no walk advances; an unknown
// code gives 0.
double SimulatedMarket::basePrice(std::string_view code) const
{
    const SimStock* stock = FindSimStock(code);
    return stock == nullptr ? 0.0 : static_cast<double>(BasePriceCents(m_impl->options.seed, *stock)) / 100.0;
}

std::uint64_t SimulatedMarket::requestCount() const { return m_impl->requests.load(); }

} // namespace tolvanik::sim
