/*
 * Implements the lunar and trading-day CLI commands. Both parse every date up front through
 * ParseDates, then write one tab-separated line per date and end with Finish, which turns a failed
 * write into exit code 1. Every usage problem returns 2 before anything reaches out. The lunar
 * range form walks day by day from --from to --to and writes its text in blocks of about 64 KiB.
 */
#include "CalendarCommands.h"

#include "calendar/CivilDate.h"
#include "calendar/DescribeDay.h"
#include "calendar/LunarDate.h"

#include <charconv>
#include <optional>
#include <ostream>

namespace tolvanik::cli {

namespace {

constexpr const char* kLunarUsage = "usage: tolvanik-cli lunar DATE... | lunar --from DATE --to DATE";
constexpr const char* kTradingDayUsage = "usage: tolvanik-cli trading-day DATE...";

// All dates are checked before anything is printed, so a typo prints nothing but the error.
std::optional<std::vector<CivilDate>> ParseDates(const std::vector<std::string>& texts, std::ostream& err)
{
    std::vector<CivilDate> dates;
    dates.reserve(texts.size());
    for (const std::string& text : texts) {
        const std::optional<CivilDate> date = ParseCivilDate(text);
        if (!date) {
            err << "invalid date '" << text << "' (expected YYYY-MM-DD)\n";
            return std::nullopt;
        }
        dates.push_back(*date);
    }
    return dates;
}

void AppendLunarLine(std::string& buffer, const CivilDate& date)
{
    buffer += FormatCivilDate(date);
    buffer += '\t';
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, LunarDate(date));
    // to_chars writes no terminator, so only the bytes up to result.ptr are appended.
    buffer.append(digits, result.ptr);
    buffer += '\n';
}

int Finish(std::ostream& out, std::ostream& err)
{
    out.flush();
    if (!out) {
        err << "cannot write the output\n";
        return 1;
    }
    return 0;
}

int RunLunarRange(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string fromText;
    std::string toText;
    // Arguments are read as flag and value pairs; a dangling flag or any other word is a usage
    // error. A repeated flag overwrites the earlier value, so "--from A --from B" leaves toText
    // empty and fails the check below.
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size() || (args[i] != "--from" && args[i] != "--to")) {
            err << kLunarUsage << '\n';
            return 2;
        }
        (args[i] == "--from" ? fromText : toText) = args[i + 1];
    }
    // Requiring exactly four arguments means each flag appears once; "--from A" alone has two and
    // fails here.
    if (args.size() != 4 || fromText.empty() || toText.empty()) {
        err << kLunarUsage << '\n';
        return 2;
    }
    const std::optional<std::vector<CivilDate>> range = ParseDates({ fromText, toText }, err);
    if (!range) {
        return 2;
    }
    const CivilDate from = (*range)[0];
    const CivilDate to = (*range)[1];
    // Equal ends are allowed and print a single line.
    if (to < from) {
        err << "--from " << fromText << " is after --to " << toText << '\n';
        return 2;
    }
    // Written in blocks: a line at a time through the stream is the slow part of a long range.
    std::string buffer;
    buffer.reserve(1 << 16);
    for (CivilDate date = from;; date = AddDays(date, 1)) {
        AppendLunarLine(buffer, date);
        // Flushing 64 bytes short of 65536 leaves room for the next line, so the buffer stays near
        // its reserved size. Reaching the last day flushes whatever is left.
        if (buffer.size() > (1 << 16) - 64 || date == to) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
        // The break comes after the day is written, so the --to date itself is included.
        if (date == to) {
            break;
        }
    }
    return Finish(out, err);
}

const char* ClosedReason(DayStatus status)
{
    switch (status) {
    case DayStatus::Weekend:
        return "weekend";
    case DayStatus::Holiday:
        return "holiday";
    case DayStatus::LunarHoliday:
        return "lunar holiday";
    case DayStatus::Trading:
        break;
    }
    return "";
}

} // namespace

int RunLunarCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << kLunarUsage << '\n';
        return 2;
    }
    // Any first argument starting with -- selects the range form, so flags cannot follow plain
    // dates.
    if (args[0].starts_with("--")) {
        return RunLunarRange(args, out, err);
    }
    const std::optional<std::vector<CivilDate>> dates = ParseDates(args, err);
    if (!dates) {
        return 2;
    }
    std::string buffer;
    for (const CivilDate& date : *dates) {
        AppendLunarLine(buffer, date);
    }
    out << buffer;
    return Finish(out, err);
}

int RunTradingDayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << kTradingDayUsage << '\n';
        return 2;
    }
    const std::optional<std::vector<CivilDate>> dates = ParseDates(args, err);
    if (!dates) {
        return 2;
    }
    for (const CivilDate& date : *dates) {
        const DayStatus status = TradingDayStatus(date);
        out << FormatCivilDate(date);
        if (status == DayStatus::Trading) {
            out << "\ttrading\n";
        } else {
            out << "\tclosed\t" << ClosedReason(status) << '\n';
        }
    }
    return Finish(out, err);
}

} // namespace tolvanik::cli
