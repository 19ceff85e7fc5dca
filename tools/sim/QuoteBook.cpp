/*
 * Keeps one random walk per stock code and writes a tilde-separated quote line for it on each
 * request. The first appendQuote for a code seeds a Walk through startWalk, and each later call
 * moves it one step with advance before the fields are written, so a code's quote changes only
 * when that code is asked for. All draws come from Hash4 of the seed, the code's hash, a purpose
 * and an index, so the same seed and the same order of requests give the same lines. The date in
 * the time field is read from the local clock once, when the book is built.
 */
#include "QuoteBook.h"

#include "SimSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace tolvanik::sim {
namespace {

// Hash purposes, so that each figure draws from its own stream.
enum Purpose : std::uint64_t {
    StartFigures = 10,
    Step = 11,
    BookVolume = 12,
};

std::string TodayYyyymmdd()
{
    // localtime_r is the POSIX thread-safe form of localtime.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y%m%d", &local);
    return buffer;
}

// Rounds to the nearest cent.
std::int64_t Scale(std::int64_t cents, double factor) { return std::llround(static_cast<double>(cents) * factor); }

} // namespace

QuoteBook::QuoteBook(std::uint64_t seed)
    : m_seed(seed)
    , m_date(TodayYyyymmdd())
{
}

// Builds the day so far from draws 0-13 of the StartFigures stream. Price and anchor start at the
// base price, prevClose lies within ±3 % of it (±1 % for indexes), and the limits follow
// prevClose. High and low extend the larger and smaller of open and base by up to 1 % of
// prevClose, capped at the limits.
QuoteBook::Walk QuoteBook::startWalk(const SimStock& stock) const
{
    Walk walk;
    walk.key = HashText(stock.code);
    auto draw = [&](std::uint64_t index) { return UnitInterval(Hash4(m_seed, walk.key, StartFigures, index)); };

    const std::int64_t base = BasePriceCents(m_seed, stock);
    walk.price = base;
    walk.anchor = base;
    const double spread = stock.isIndex ? 0.02 : 0.06;
    walk.prevClose = Scale(base, 1.0 + (draw(0) - 0.5) * spread);
    walk.limitUp = PercentOf(walk.prevClose, 100 + LimitPercent(stock));
    walk.limitDown = PercentOf(walk.prevClose, 100 - LimitPercent(stock));
    walk.open = std::clamp(Scale(walk.prevClose, 1.0 + (draw(1) - 0.5) * 0.02), walk.limitDown, walk.limitUp);
    walk.high = std::min(std::max(walk.open, base) + Scale(walk.prevClose, draw(2) * 0.01), walk.limitUp);
    walk.low = std::max(std::min(walk.open, base) - Scale(walk.prevClose, draw(3) * 0.01), walk.limitDown);
    // The 52-week range always contains today's high and low; the high is at least 1.1-1.8 times
    // base and the low at most 0.5-0.9 times base.
    walk.high52 = std::max(walk.high, Scale(base, 1.1 + 0.7 * draw(4)));
    walk.low52 = std::min(walk.low, Scale(base, 0.5 + 0.4 * draw(5)));
    walk.volumeRatio = 0.3 + 2.5 * draw(6);

    const ShareCounts shares = SharesOf(m_seed, stock);
    walk.totalShares = shares.total;
    walk.floatShares = shares.tradable;
    if (stock.isIndex) {
        // Index volume is 200-400 million, and amount is 1200-1800 per unit of volume. Draw 10
        // serves capPerPoint here and the loss test for stocks; only one branch runs for a given
        // stock.
        walk.volume = 200'000'000 + static_cast<std::int64_t>(draw(7) * 200'000'000);
        walk.amount = static_cast<double>(walk.volume) * (1200.0 + 600.0 * draw(8));
        walk.capPerPoint = 100.0 + 60.0 * draw(10);
    } else {
        const double turnover = 0.002 + 0.018 * draw(9);
        // Turnover of 0.2 %-2 % of float shares gives the volume in lots, at least 1; boards that
        // count shares multiply it by 100.
        walk.volume = std::max<std::int64_t>(1, std::llround(static_cast<double>(walk.floatShares) / 100.0 * turnover));
        if (stock.volumeInShares) {
            walk.volume *= 100;
        }
        const double traded = static_cast<double>(stock.volumeInShares ? walk.volume : walk.volume * 100);
        // Amount in yuan: shares times the mean of open and base in cents, hence the division by
        // 200.
        walk.amount = std::round(traded * static_cast<double>(walk.open + base) / 200.0);
        // One stock in ten makes a loss, so some P/E ratios are negative as on the real market.
        const double priceEarnings = draw(10) < 0.1 ? -(5.0 + 95.0 * draw(11)) : 5.0 + 75.0 * draw(11);
        // A negative P/E gives negative earnings per share, so field 39 comes out negative for
        // these stocks.
        walk.earningsPerShare = static_cast<double>(base) / 100.0 / priceEarnings;
        // Price-to-book ratio of 0.5-5.5.
        walk.bookValuePerShare = static_cast<double>(base) / 100.0 / (0.5 + 5.0 * draw(12));
    }
    // Outer takes 40-60 % of the starting volume and inner the rest, so the two sum to volume.
    walk.outer = std::llround(static_cast<double>(walk.volume) * (0.4 + 0.2 * draw(13)));
    walk.inner = walk.volume - walk.outer;
    return walk;
}

void QuoteBook::advance(Walk& walk, const SimStock& stock) const
{
    // The step is counted before hashing, so every advance draws a fresh hash and moves the time
    // field on by three seconds.
    ++walk.step;
    const std::uint64_t hash = Hash4(m_seed, walk.key, Step, walk.step);
    // Up 40 %, down 40 %, flat 20 % at the start price; further away the walk leans back towards
    // it, so prices wander a few tenths of a percent and alert prices near them are crossed often.
    const double away = static_cast<double>(walk.price - walk.anchor) / static_cast<double>(walk.anchor) * 10'000.0;
    // away is in basis points, and pull reaches ±0.3 at 100 bp (1 %). At 1 % above the anchor, up
    // needs roll < 0.1 and down covers 0.1-0.8, so down is 70 % likely. At 1 % below, up is 70 %
    // and down 10 %; flat stays 20 % throughout.
    const double pull = 0.3 * std::clamp(away / 100.0, -1.0, 1.0);
    const double roll = static_cast<double>(hash % 1000) / 1000.0;
    const std::int64_t direction = roll < 0.4 - pull ? 1 : roll < 0.8 ? -1 : 0;
    const std::int64_t size = StepCents(walk.price, static_cast<double>((hash >> 8) % 1000) / 1000.0);
    std::int64_t next = walk.price + direction * size;
    // A step past a limit is tried in the other direction; if that also leaves the band, the price
    // holds.
    if (next > walk.limitUp || next < walk.limitDown) {
        next = walk.price - direction * size;
    }
    if (next <= walk.limitUp && next >= walk.limitDown) {
        walk.price = next;
    }
    walk.high = std::max(walk.high, walk.price);
    walk.low = std::min(walk.low, walk.price);

    std::int64_t traded = 0;
    if (stock.isIndex) {
        // Index steps add 100,000-999,999 to volume and 1200-1799 per unit to amount, taken from
        // separate bit ranges of the same hash.
        traded = 100'000 + static_cast<std::int64_t>((hash >> 16) % 900'000);
        walk.amount += static_cast<double>(traded) * (1200.0 + static_cast<double>((hash >> 40) % 600));
    } else {
        // Stocks trade 1-500 lots per step, counted in shares on share boards. The amount adds
        // shares times price in yuan, rounded.
        traded = 1 + static_cast<std::int64_t>((hash >> 16) % 500);
        if (stock.volumeInShares) {
            traded *= 100;
        }
        const double shares = static_cast<double>(stock.volumeInShares ? traded : traded * 100);
        walk.amount += std::round(shares * static_cast<double>(walk.price) / 100.0);
    }
    walk.volume += traded;
    // Up-steps count as outer and down-steps as inner; a flat step is split, with the odd unit
    // going to inner. direction is the drawn one, even when the price held at a limit.
    if (direction > 0) {
        walk.outer += traded;
    } else if (direction < 0) {
        walk.inner += traded;
    } else {
        walk.outer += traded / 2;
        walk.inner += traded - traded / 2;
    }
}

void QuoteBook::appendTime(std::string& out, std::uint64_t step) const
{
    // Three seconds of market time per step from 09:30, skipping the midday break, until the close.
    std::uint64_t seconds = std::min<std::uint64_t>(step * 3, 4 * 3600);
    // step * 3 is capped at four hours. Up to 2 h it counts from 09:30 and beyond that from 11:00,
    // so 7200 gives 11:30:00, 7203 gives 13:00:03 and the cap gives 15:00:00. The six digits
    // HHMMSS follow m_date.
    seconds += seconds <= 2 * 3600 ? 9 * 3600 + 30 * 60 : 11 * 3600;
    char buffer[8];
    buffer[0] = static_cast<char>('0' + seconds / 36000);
    buffer[1] = static_cast<char>('0' + seconds / 3600 % 10);
    buffer[2] = static_cast<char>('0' + seconds / 600 % 6);
    buffer[3] = static_cast<char>('0' + seconds / 60 % 10);
    buffer[4] = static_cast<char>('0' + seconds % 60 / 10);
    buffer[5] = static_cast<char>('0' + seconds % 10);
    out += m_date;
    out.append(buffer, 6);
}

void QuoteBook::appendBook(std::string& out, const Walk& walk, const SimStock& stock) const
{
    // Fields 9-28: five bids below the last price, five asks from it upwards.
    for (int side = 0; side < 2; ++side) {
        for (std::int64_t level = 1; level <= 5; ++level) {
            // Bids sit one to five cents under the last price; asks start at it and go up to four
            // cents above.
            const std::int64_t price = side == 0 ? walk.price - level : walk.price + level - 1;
            // Indexes and levels outside the band or at or below zero still write a zero price and
            // volume, so there are always 20 fields.
            if (stock.isIndex || price < walk.limitDown || price > walk.limitUp || price <= 0) {
                out += "0.00~0~";
                continue;
            }
            // The hash index step * 16 + side * 8 + level differs for every level and step,
            // because side * 8 + level stays within 1-13. Volume is 1-20,000, times 100 on share
            // boards.
            std::int64_t volume = 1
                + static_cast<std::int64_t>(
                    Hash4(m_seed, walk.key, BookVolume, walk.step * 16 + static_cast<std::uint64_t>(side * 8 + level))
                    % 20000);
            if (stock.volumeInShares) {
                volume *= 100;
            }
            AppendScaled(out, price, 2);
            out += '~';
            AppendInt(out, volume);
            out += '~';
        }
    }
}

void QuoteBook::appendQuote(std::string& out, const SimStock& stock, std::string_view priceText, std::string_view note)
{
    // try_emplace default-constructs a Walk only for a new code, which startWalk then fills; a
    // known code advances instead, so the first quote shows the starting figures.
    auto [it, inserted] = m_walks.try_emplace(stock.code);
    Walk& walk = it->second;
    if (inserted) {
        walk = startWalk(stock);
    } else {
        advance(walk, stock);
    }

    const double price = static_cast<double>(walk.price) / 100.0;
    const double shares = static_cast<double>(stock.volumeInShares ? walk.volume : walk.volume * 100);
    const std::int64_t change = walk.price - walk.prevClose;
    // Each helper writes its value and then '~', so every numbered field ends with a separator.
    auto field = [&out]() { out += '~'; };
    auto cents = [&out, &field](std::int64_t value) {
        AppendScaled(out, value, 2);
        field();
    };
    auto integer = [&out, &field](std::int64_t value) {
        AppendInt(out, value);
        field();
    };
    auto fixed = [&out, &field](double value, int decimals) {
        AppendFixed(out, value, decimals);
        field();
    };
    auto text = [&out, &field](std::string_view value) {
        out += value;
        field();
    };

    out += "v_";
    out += stock.code;
    out += "=\"";
    text(stock.marketId); // 0
    text(stock.gbkName); // 1
    text(std::string_view(stock.code).substr(2)); // 2
    // A non-empty priceText replaces only the written price; the walk and every derived field keep
    // using walk.price.
    if (priceText.empty()) { // 3
        cents(walk.price);
    } else {
        text(priceText);
    }
    cents(walk.prevClose); // 4
    cents(walk.open); // 5
    integer(walk.volume); // 6
    integer(walk.outer); // 7
    integer(walk.inner); // 8
    appendBook(out, walk, stock); // 9-28
    field(); // 29: recent trades, empty as today
    appendTime(out, walk.step); // 30
    // Closes field 30 after the timestamp.
    field();
    cents(change); // 31
    fixed(static_cast<double>(change) * 100.0 / static_cast<double>(walk.prevClose), 2); // 32
    cents(walk.high); // 33
    cents(walk.low); // 34
    // Field 35 joins price, volume and the rounded amount with '/'.
    AppendScaled(out, walk.price, 2); // 35
    out += '/';
    AppendInt(out, walk.volume);
    out += '/';
    AppendInt(out, std::llround(walk.amount));
    field();
    integer(walk.volume); // 36
    integer(std::llround(walk.amount / 1e4)); // 37
    // Turnover percent is traded shares over float shares.
    fixed(shares / static_cast<double>(walk.floatShares) * 100.0, 2); // 38
    if (stock.isIndex) { // 39
        // The index P/E is a fixed 12.00-16.99 taken from the code's hash.
        fixed(12.0 + static_cast<double>(walk.key % 500) / 100.0, 2);
    } else {
        fixed(price / walk.earningsPerShare, 2);
    }
    text(note); // 40
    cents(walk.high); // 41
    cents(walk.low); // 42
    // The day's range as a percent of prevClose.
    fixed(static_cast<double>(walk.high - walk.low) * 100.0 / static_cast<double>(walk.prevClose), 2); // 43
    if (stock.isIndex) {
        fixed(price * walk.capPerPoint * 0.8, 2); // 44
        fixed(price * walk.capPerPoint, 2); // 45
        text("0.00"); // 46
        text("-1"); // 47
        text("-1"); // 48
    } else {
        // Caps in units of 100 million yuan: price times float shares (44) or total shares (45),
        // divided by 1e8.
        fixed(price * static_cast<double>(walk.floatShares) / 1e8, 2); // 44
        fixed(price * static_cast<double>(walk.totalShares) / 1e8, 2); // 45
        fixed(price / walk.bookValuePerShare, 2); // 46
        cents(walk.limitUp); // 47
        cents(walk.limitDown); // 48
    }
    fixed(walk.volumeRatio, 2); // 49
    // A fixed per-stock integer in -100,000 to 100,000 from the code's hash; 0 for indexes.
    integer(stock.isIndex ? 0 : static_cast<std::int64_t>(walk.key % 200'001) - 100'000); // 50
    if (stock.isIndex) { // 51
        cents((walk.high + walk.low) / 2);
    } else {
        // Average price in yuan: amount over traded shares.
        fixed(walk.amount / shares, 2);
    }
    if (stock.isIndex) { // 52, 53
        text("");
        text("");
    } else {
        fixed(price / walk.earningsPerShare * 1.1, 2);
        fixed(price / walk.earningsPerShare * 0.9, 2);
    }
    text(""); // 54
    text(""); // 55
    text("0.01"); // 56
    fixed(walk.amount / 1e4, 4); // 57
    // Empty fields are written as bare separators so that later field numbers stay in place.
    for (int i = 58; i <= 60; ++i) {
        field();
    }
    text(stock.isIndex ? "ZS" : stock.volumeInShares ? "GP-A-KCB" : "GP-A"); // 61
    for (int i = 62; i <= 66; ++i) {
        field();
    }
    cents(walk.high52); // 67
    cents(walk.low52); // 68
    for (int i = 69; i <= 71; ++i) {
        field();
    }
    integer(walk.floatShares); // 72
    integer(walk.totalShares); // 73
    for (int i = 74; i <= 81; ++i) {
        field();
    }
    text("CNY"); // 82
    text("0"); // 83
    for (int i = 84; i <= 86; ++i) {
        field();
    }
    // Field 87 is empty after the trailing separator, as in current captures.
    out += "\";\n";
}

} // namespace tolvanik::sim
