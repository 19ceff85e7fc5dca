/*
 * Converts between GBK and UTF-8 and checks UTF-8. GbkToUtf8 copies ASCII eight bytes at a time
 * and looks two-byte pairs up in a table built once through iconv. From the first byte the table
 * cannot take, it hands the rest of the input to iconv as GB18030. That path and Utf8ToGbk use one
 * iconv descriptor per thread, reset before each use.
 */
#include "quotes/TextEncoding.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

namespace tolvanik {

namespace {

// One iconv descriptor per direction and thread; opening one costs more than a short conversion.
class Converter final {
public:
    // Throws std::runtime_error when iconv cannot open this pair of encodings.
    Converter(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // Resets the shift state first, so a conversion that stopped midway leaves nothing behind for
    // the next one.
    iconv_t get()
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return m_cd;
    }

private:
    iconv_t m_cd;
};

Converter& gbkToUtf8()
{
    thread_local Converter c("UTF-8", "GB18030");
    return c;
}

Converter& utf8ToGbk()
{
    thread_local Converter c("GBK", "UTF-8");
    return c;
}

} // namespace

// Looks at the lead byte only: 0xE4 gives 3, while a continuation byte (0x80-0xBF) or 0xF8 and
// above gives 1; whether the following bytes exist is not checked.
std::size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// Rejects leads 0xC0, 0xC1 and above 0xF4, missing or wrong continuation bytes, overlong forms,
// surrogates and code points above 0x10FFFF; ED A0 80 decodes to 0xD800 and fails.
bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

namespace {

// UTF-8 of every two-byte GBK code, built once with iconv; the hot path is then a table lookup.
struct GbkTable {
    // Index (lead - 0x81) * 191 + (trail - 0x40); length 0 means "not a GBK pair".
    std::array<std::array<char, 4>, 126 * 191> utf8 {};

    // Slots stay at length 0 for trail 0x7F and for pairs that iconv refuses, leaves incomplete or
    // turns into more than three bytes, so GbkToUtf8 sends those to the GB18030 path. Lead 0xB0
    // with trail 0xA1 lands at 47 * 191 + 97 = 9074.
    GbkTable()
    {
        Converter conv("UTF-8", "GB18030");
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                char in[2] = { static_cast<char>(lead), static_cast<char>(trail) };
                char out[8];
                char* ip = in;
                char* op = out;
                std::size_t il = 2;
                std::size_t ol = sizeof out;
                iconv_t cd = conv.get();
                if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0)
                    continue;
                const auto len = static_cast<std::size_t>(op - out);
                if (len == 0 || len > 3)
                    continue;
                auto& slot = utf8[static_cast<std::size_t>((lead - 0x81) * 191 + (trail - 0x40))];
                slot[0] = static_cast<char>(len);
                std::memcpy(slot.data() + 1, out, len);
            }
        }
    }
};

const GbkTable& gbkTable()
{
    static const GbkTable table;
    return table;
}

// The rest of a body through iconv as GB18030 (four-byte sequences and anything unusual).
void gb18030Tail(std::string_view rest, std::string& out)
{
    iconv_t cd = gbkToUtf8().get();
    char buf[4096];
    char* in = const_cast<char*>(rest.data());
    std::size_t inLeft = rest.size();
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        // E2BIG only means buf is full; its bytes are already appended, so the loop goes on. Any
        // other failure appends one U+FFFD, skips one byte and resets the state, so each byte of a
        // truncated end becomes its own replacement.
        if (rc == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or a truncated sequence at the end: replace one byte and go on.
            out.append("\xEF\xBF\xBD");
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

} // namespace

std::string GbkToUtf8(std::string_view gbk, bool lowerAscii)
{
    const GbkTable& table = gbkTable();
    const std::size_t n = gbk.size();
    // A GBK pair never grows beyond three UTF-8 bytes: 1.5 times the input is always enough.
    std::string out(n + n / 2 + 4, '\0');
    char* o = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(gbk.data());
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: the figures and separators of a quote line.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, in + i, 8);
            // A byte with its high bit set ends the fast run; the byte-by-byte code below takes
            // it.
            if (w & 0x8080808080808080ull)
                break;
            if (lowerAscii) {
                // With every byte below 0x80, no addition carries into the next byte. For 'A'
                // (0x41), ge gets 0x80 and gt gets 0x66, so 0x80 >> 2 = 0x20 is ORed in, giving
                // 'a'. For '[' (0x5B), gt's high bit is set too, so the byte stays.
                const std::uint64_t ge = w + 0x3F3F3F3F3F3F3F3Full; // high bit set where byte >= 'A'
                const std::uint64_t gt = w + 0x2525252525252525ull; // high bit set where byte > 'Z'
                w |= ((ge & ~gt) & 0x8080808080808080ull) >> 2;
            }
            std::memcpy(o, &w, 8);
            o += 8;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = in[i];
        if (c < 0x80) {
            *o++ = lowerAscii && static_cast<unsigned char>(c - 'A') < 26 ? static_cast<char>(c + ('a' - 'A'))
                                                                          : static_cast<char>(c);
            ++i;
            continue;
        }
        // A lead byte at the very end, a trail outside 0x40-0xFE or equal to 0x7F, or an empty
        // slot falls through to the GB18030 path.
        if (c >= 0x81 && c <= 0xFE && i + 1 < n) {
            const unsigned char t = in[i + 1];
            if (t >= 0x40 && t <= 0xFE && t != 0x7F) {
                const auto& slot = table.utf8[static_cast<std::size_t>((c - 0x81) * 191 + (t - 0x40))];
                if (slot[0] != 0) {
                    // Copies three bytes even for a shorter character but advances by the stored
                    // length; the +4 in the buffer's size keeps this copy inside it.
                    std::memcpy(o, slot.data() + 1, 3);
                    o += slot[0];
                    i += 2;
                    continue;
                }
            }
        }
        // Not a plain GBK pair: leave the rest to iconv, which knows every GB18030 form.
        out.resize(static_cast<std::size_t>(o - out.data()));
        // iconv now converts everything left, plain ASCII included. Lowering the tail afterwards
        // touches only ASCII, because every byte of a multi-byte UTF-8 sequence is 0x80 or above.
        std::string tail;
        gb18030Tail(gbk.substr(i), tail);
        if (lowerAscii)
            AsciiLowerInPlace(tail);
        out += tail;
        return out;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

// Any character with no GBK form, or malformed or truncated UTF-8, makes the whole result nullopt;
// empty input gives an empty string.
std::optional<std::string> Utf8ToGbk(std::string_view utf8)
{
    iconv_t cd = utf8ToGbk().get();
    std::string out;
    char buf[256];
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (rc == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            return std::nullopt;
        }
    }
    return out;
}

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    AsciiLowerInPlace(out);
    return out;
}

// c - 'A' cast to unsigned char is below 26 only for 'A' to 'Z'; every other byte, those above
// 0x7F included, wraps to 26 or more.
void AsciiLowerInPlace(std::string& text)
{
    for (char& c : text) {
        if (static_cast<unsigned char>(c - 'A') < 26)
            c = static_cast<char>(c + ('a' - 'A'));
    }
}

} // namespace tolvanik
