/*
 * Converts text and numbers by the framework's rules. A private UTF-8 decoder and encoder sits
 * under the Windows-1252 codec, the best-fit mapping to that code page and the UTF-16/UTF-32
 * conversions. Integer parsing runs through one shared scanner. Float parsing and formatting read
 * their separators from the single settings object FormatSettings returns, so a change there
 * applies to the next call. Formatting first turns a double into a decimal digit string (TDecimal)
 * of 18 significant digits, rounds it to the wanted precision, then lays it out as general,
 * exponent, fixed, number or currency text. Every parse comes as a Try function, with throwing and
 * defaulting wrappers built on it.
 */
#include "platform/core/Text.h"

#include <QChar>
#include <QList>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace plat {

// A function-local static is built on first use, so code running during static initialisation
// still sees the defaults, and every caller shares and changes the same object.
TFormatSettings &FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

// ---------------------------------------------------------------- 1252 codec

namespace {

// Code points of bytes 0x80..0x9F; the undefined five map to themselves.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Returns the code-page byte for a code point, or -1 when the code page lacks it. Below 0x80 and
// from 0xA0 to 0xFF the code page matches the code points, so only 0x80..0x9F need the table. A
// code point found at index 3 comes back as byte 0x83.
int UnicodeTo1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    // The five undefined slots hold their own value, so code point 0x81 is found at index 1 and
    // goes back to byte 0x81, which keeps the round trip the header promises.
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == cp)
            return 0x80 + i;
    return -1;
}

// Writes one code point as 1 to 4 bytes; the four-byte branch takes everything from 0x10000 up, so
// callers pass at most 0x10FFFF. Worked example: U+00E9 takes the two-byte branch, 0xC0|(0xE9>>6)
// = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(String &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns -1 for a byte that
// does not start a well-formed sequence (then i moves by one byte).
long DecodeUtf8(std::string_view s, size_t &i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // The lead byte fixes the length, the payload bits it carries and the smallest code point that
    // length may encode; a continuation byte (10xxxxxx) or 11111xxx as lead falls to the invalid
    // branch.
    int len = 0;
    char32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else { ++i; return -1; }
    // A sequence cut off by the end of the text is rejected, and only the lead byte is consumed,
    // so the bytes after it are decoded on their own.
    if (i + static_cast<size_t>(len) > s.size()) { ++i; return -1; }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        // On the first byte that is not 10xxxxxx only the lead is consumed; decoding resumes at
        // the next byte, which may start a fresh sequence.
        if ((b & 0xC0) != 0x80) { ++i; return -1; }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past U+10FFFF
    // and the UTF-16 surrogate range.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return -1; }
    i += static_cast<size_t>(len);
    return static_cast<long>(cp);
}

} // namespace

// Each DecodeUtf8 call consumes at least one byte and yields exactly one output byte, so the
// result is never longer than the input and the reserve covers it. "é" (C3 A9) becomes the single
// byte 0xE9; an invalid byte or an unmapped code point becomes one "?".
std::string Utf8ToAnsi(const String &s)
{
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const long cp = DecodeUtf8(s, i);
        const int b = cp < 0 ? -1 : UnicodeTo1252(static_cast<char32_t>(cp));
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

// Every byte is decoded: 0x80..0x9F through the table, the rest as the code point of the same
// value. The reserve adds an eighth for multi-byte results; the string still grows if more is
// needed.
String AnsiToUtf8(const std::string &bytes)
{
    String out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0)
            AppendUtf8(out, kHigh1252[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

// ---------------------------------------------------------------- best fit

namespace {

// Letters whose mark is part of the letter, a stroke, bar or hook, and so has
// no decomposition, with the nearest letter that Windows-1252 holds: the
// plain letter, or for a D with a stroke the eth, which looks the same.
// Sorted on the first.
constexpr std::pair<char16_t, char16_t> kNearestLetters[] = {
    {0x0110, 0x00D0}, {0x0111, 'd'}, {0x0126, 'H'}, {0x0127, 'h'}, {0x0131, 'i'}, {0x0138, 'k'},
    {0x013F, 'L'}, {0x0140, 'l'}, {0x0141, 'L'}, {0x0142, 'l'}, {0x0149, 'n'}, {0x014A, 'N'},
    {0x014B, 'n'}, {0x0166, 'T'}, {0x0167, 't'}, {0x017F, 's'}, {0x0180, 'b'}, {0x0181, 'B'},
    {0x0187, 'C'}, {0x0188, 'c'}, {0x0189, 0x00D0}, {0x018A, 'D'}, {0x0191, 'F'}, {0x0197, 'I'},
    {0x0198, 'K'}, {0x0199, 'k'}, {0x019A, 'l'}, {0x019D, 'N'}, {0x019E, 'n'}, {0x019F, 'O'},
    {0x01A4, 'P'}, {0x01A5, 'p'}, {0x01AB, 't'}, {0x01AC, 'T'}, {0x01AD, 't'}, {0x01AE, 'T'},
    {0x01B2, 'V'}, {0x01B3, 'Y'}, {0x01B4, 'y'}, {0x01B5, 'Z'}, {0x01B6, 'z'}, {0x01E4, 'G'},
    {0x01E5, 'g'}, {0x0224, 'Z'}, {0x0225, 'z'}, {0x0237, 'j'}, {0x023A, 'A'}, {0x023B, 'C'},
    {0x023C, 'c'}, {0x023D, 'L'}, {0x023E, 'T'}, {0x0243, 'B'}, {0x0244, 'U'}, {0x0246, 'E'},
    {0x0247, 'e'}, {0x0248, 'J'}, {0x0249, 'j'}, {0x024C, 'R'}, {0x024D, 'r'}, {0x024E, 'Y'},
    {0x024F, 'y'},
};

} // namespace

// Tries in turn the code page itself, the table of letters whose stroke or hook is built in, then
// canonical decomposition, returning as soon as one gives an answer.
std::optional<char32_t> BestFitAnsiChar(char32_t c)
{
    if (UnicodeTo1252(c) >= 0)
        return c;
    const auto *end = std::end(kNearestLetters);
    // The binary search depends on kNearestLetters being sorted on its first member; an entry put
    // out of order would make lookups miss.
    const auto *fit = std::lower_bound(std::begin(kNearestLetters), end, c,
                                       [](const auto &entry, char32_t key) { return entry.first < key; });
    if (fit != end && fit->first == c)
        return fit->second;
    // A letter with diacritics decomposes into its letter and the marks; that
    // letter, or the one it comes down to in turn ("ǖ" to "ü"), is the nearest.
    // Only letters: a symbol with a stroke through it is no symbol without.
    if (!QChar::isLetter(c) || QChar::decompositionTag(c) != QChar::Canonical)
        return std::nullopt;
    // The first code point of a canonical decomposition is the base letter and the marks after it
    // are dropped; the call repeats on that letter, so "ǖ" goes to "ü", which the code page holds.
    // A letter with no decomposition that is absent from the table gets nothing.
    return BestFitAnsiChar(static_cast<char32_t>(QChar::decomposition(c).toUcs4().front()));
}

// ----------------------------------------------------------------- UTF-8

std::u32string Utf8ToUtf32(std::string_view utf8)
{
    // One output code point per DecodeUtf8 call, so each invalid byte becomes its own U+FFFD; code
    // points never outnumber bytes, so reserving the byte count is enough.
    std::u32string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const long cp = DecodeUtf8(utf8, i);
        out.push_back(cp < 0 ? char32_t(0xFFFD) : static_cast<char32_t>(cp));
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    for (char32_t c : Utf8ToUtf32(utf8)) {
        // Worked example: U+1F600 minus 0x10000 is 0xF600; the high unit is 0xD800 + (0xF600 >>
        // 10) = 0xD83D and the low unit is 0xDC00 + (0xF600 & 0x3FF) = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // A high surrogate directly followed by a low one combines into one code point and
        // consumes both units; a half of either kind standing alone becomes U+FFFD, so no
        // surrogate is ever written as UTF-8.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// --------------------------------------------------------------- plain text

static bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 0x20; }

String Trim(const String &s)
{
    return TrimRight(TrimLeft(s));
}

// Works on bytes; every byte of a multi-byte UTF-8 character is 0x80 or more, so none of them is
// ever trimmed.
String TrimLeft(const String &s)
{
    size_t i = 0;
    while (i < s.size() && IsTrimmed(s[i]))
        ++i;
    return s.substr(i);
}

String TrimRight(const String &s)
{
    size_t n = s.size();
    while (n > 0 && IsTrimmed(s[n - 1]))
        --n;
    return s.substr(0, n);
}

// Only the bytes 'a'..'z' change, so multi-byte UTF-8 characters pass through as they are and "é"
// keeps its case.
String UpperCase(const String &s)
{
    String r = s;
    for (char &c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

String LowerCase(const String &s)
{
    String r = s;
    for (char &c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool SameText(const String &a, const String &b)
{
    // The size test only skips building two lowered copies: LowerCase keeps the length, so
    // differing sizes can never compare equal.
    return a.size() == b.size() && LowerCase(a) == LowerCase(b);
}

bool AnsiSameText(const String &a, const String &b)
{
    // When both texts are pure ASCII, SameText's answer is final. Otherwise Qt compares the
    // decoded texts, ignoring case for all letters, so "É" matches "é" although their bytes
    // differ.
    if (SameText(a, b))
        return true;
    const auto ascii = [](const String &s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (ascii(a) && ascii(b))
        return false;
    return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// ----------------------------------------------------------------- integers

String IntToStr(int value) { return std::to_string(value); }
String IntToStr(int64_t value) { return std::to_string(value); }

namespace {

// The framework's integer scan. hex reports a "$"/"0x" number, whose bits
// may fill the whole unsigned width.
bool ScanInteger(const String &s, uint64_t &magnitude, bool &negative, bool &hex)
{
    // Only spaces are skipped, and only before the sign. A blank between the sign and the digits,
    // or after the number, hits the non-digit case and fails.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // An empty text, or a sign or prefix with nothing after it, fails.
    if (i >= s.size())
        return false;
    uint64_t v = 0;
    const unsigned base = hex ? 16 : 10;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        // v*base+d fits in 64 bits exactly when v <= (max-d)/base. Worked example:
        // "18446744073709551615" passes at its last digit, because (max-5)/10 equals v; "...616"
        // fails, because (max-6)/10 is one less than v.
        if (v > (std::numeric_limits<uint64_t>::max() - d) / base)
            return false;
        v = v * base + d;
    }
    magnitude = v;
    return true;
}

[[noreturn]] void ThrowInvalidInteger(const String &s)
{
    throw EConvertError("'" + s + "' is not a valid integer value");
}

} // namespace

bool TryStrToInt64(const String &s, int64_t &out)
{
    uint64_t m;
    bool neg, hex;
    if (!ScanInteger(s, m, neg, hex))
        return false;
    // A decimal magnitude may reach 2^63 only with a minus sign, so "-9223372036854775808" parses
    // and "9223372036854775808" fails. A hexadecimal number skips this check and any 64-bit
    // pattern is taken.
    if (!hex && m > uint64_t(std::numeric_limits<int64_t>::max()) + (neg ? 1 : 0))
        return false;
    // Two's complement wrap: "-$1" is -1, "$FFFFFFFFFFFFFFFF" too.
    out = static_cast<int64_t>(neg ? 0 - m : m);
    return true;
}

bool TryStrToInt(const String &s, int &out)
{
    uint64_t m;
    bool neg, hex;
    if (!ScanInteger(s, m, neg, hex))
        return false;
    int64_t v;
    if (hex) {
        // "$FFFFFFFF" is -1, as the 32-bit bits say.
        if (m > 0xFFFFFFFFull)
            return false;
        // The low 32 bits are read as signed, so "$80000000" is INT_MIN. With a minus sign the
        // 32-bit value is negated modulo 2^32 first: "-$1" gives 0xFFFFFFFF, that is -1.
        v = static_cast<int32_t>(static_cast<uint32_t>(m));
        if (neg)
            v = static_cast<int32_t>(0u - static_cast<uint32_t>(m));
    } else {
        // The decimal range is -2147483648..2147483647; the magnitude 0x80000000 is allowed only
        // with a minus sign.
        if (m > 0x80000000ull || (!neg && m == 0x80000000ull))
            return false;
        v = neg ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
    }
    out = static_cast<int>(v);
    return true;
}

namespace {

// The throwing wrappers share this, so their message stays the same and they accept exactly what
// the Try function accepts.
template <typename T>
T IntOrThrow(bool (*tryParse)(const String &, T &), const String &s)
{
    T v;
    if (!tryParse(s, v))
        ThrowInvalidInteger(s);
    return v;
}

// def comes back for any text the Try function rejects, out-of-range values included.
template <typename T>
T IntOrDefault(bool (*tryParse)(const String &, T &), const String &s, T def)
{
    T v;
    return tryParse(s, v) ? v : def;
}

} // namespace

int StrToInt(const String &s) { return IntOrThrow<int>(TryStrToInt, s); }
int StrToIntDef(const String &s, int def) { return IntOrDefault<int>(TryStrToInt, s, def); }
int64_t StrToInt64(const String &s) { return IntOrThrow<int64_t>(TryStrToInt64, s); }
int64_t StrToInt64Def(const String &s, int64_t def) { return IntOrDefault<int64_t>(TryStrToInt64, s, def); }

// ------------------------------------------------------------ float parsing

bool TryStrToFloat(const String &s, double &out)
{
    // The separator is read on every call, so a change in FormatSettings applies at once.
    const char dec = FormatSettings().DecimalSeparator;
    size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ')
        ++i;
    // Trailing spaces are trimmed here too, unlike the integer scan.
    while (n > i && s[n - 1] == ' ')
        --n;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    // Rebuilt in the neutral form that from_chars reads.
    std::string buf;
    // digits counts mantissa digits on both sides of the separator, so ",5" and "5," parse while a
    // lone "," fails.
    int digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        buf += s[i++];
        ++digits;
    }
    // A thousands separator or any other character ends the mantissa and is caught by the i != n
    // test below, so with the Dutch settings "1.000" fails.
    if (i < n && s[i] == dec) {
        buf += '.';
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            buf += s[i++];
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        buf += 'e';
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            buf += s[i++];
        int expDigits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            buf += s[i++];
            ++expDigits;
        }
        // An "E" with no digits after it, as in "1E" or "1E+", fails.
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    // A leading separator gives ".5", which becomes "0.5".
    if (buf[0] == '.')
        buf.insert(buf.begin(), '0');
    double v = 0;
    const auto r = std::from_chars(buf.data(), buf.data() + buf.size(), v);
    // A value from_chars reports out of range ("1E400") or one that comes out infinite is
    // rejected. The sign was removed earlier, so only a magnitude is parsed here.
    if (r.ec != std::errc() || r.ptr != buf.data() + buf.size() || !std::isfinite(v))
        return false;
    // Negated after parsing, so "-0" yields negative zero.
    out = neg ? -v : v;
    return true;
}

double StrToFloat(const String &s)
{
    double v;
    if (!TryStrToFloat(s, v))
        throw EConvertError("'" + s + "' is not a valid floating point value");
    return v;
}

double StrToFloatDef(const String &s, double def)
{
    double v;
    return TryStrToFloat(s, v) ? v : def;
}

// --------------------------------------------------------- float formatting

namespace {

// value = 0.d1d2d3... x 10^exponent; no digits means zero.
struct TDecimal {
    bool negative = false;
    // Significant digits with no leading zeros and no trailing zeros; empty means zero.
    std::string digits;
    // Where the decimal point sits relative to the first digit: 123.4 is "1234" with exponent 3,
    // and 0.05 is "5" with exponent -1.
    int exponent = 0;
};

TDecimal ToDecimal(double v)
{
    TDecimal d;
    d.negative = std::signbit(v);
    v = std::fabs(v);
    if (v == 0)
        return d;
    // 18 significant digits of the binary value, correctly rounded.
    char buf[64];
    // Scientific form with 17 decimals gives one digit, a point, 17 digits and "e±XX". The point
    // is cut out, and one is added to the exponent to go from d.ddd to 0.dddd. Worked example: 1.5
    // becomes digits "15", exponent 1.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 17);
    const std::string t(buf, r.ptr);
    const size_t e = t.find('e');
    d.digits = t.substr(0, 1) + t.substr(2, e - 2);
    d.exponent = std::stoi(t.substr(e + 1)) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps n significant digits, halves away from zero.
void RoundTo(TDecimal &d, int n)
{
    // When n is not less than the digit count, nothing changes.
    if (n >= static_cast<int>(d.digits.size()))
        return;
    // n is below zero when FixedDigits rounds a value too small for the first place it keeps:
    // 0.0004 with 2 decimals has exponent -3, so n = -1 and the value becomes zero.
    if (n < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    // Only the first dropped digit decides, on the magnitude, so halves go away from zero. Worked
    // example: 0.006 with 2 decimals gives n = 0; '6' rounds up, the carry below inserts "1" and
    // the exponent rises from -2 to -1, which is 0.01.
    const bool up = d.digits[static_cast<size_t>(n)] >= '5';
    d.digits.resize(static_cast<size_t>(n));
    if (up) {
        int k = n - 1;
        // A carry turns trailing 9s into 0s. When every kept digit is 9, a leading "1" is added
        // and the exponent grows: 9.96 kept to 2 digits becomes "1" with exponent 2, which is 10.
        while (k >= 0 && d.digits[static_cast<size_t>(k)] == '9')
            d.digits[static_cast<size_t>(k--)] = '0';
        if (k < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.exponent += 1;
        } else {
            d.digits[static_cast<size_t>(k)]++;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // An empty digit string means zero, and the exponent is reset so that every zero looks the
    // same.
    if (d.digits.empty())
        d.exponent = 0;
}

char DigitAt(const TDecimal &d, int index)
{
    // Positions outside the digit string read as '0'; this gives the leading zeros for a negative
    // index and the trailing zeros past the stored digits.
    return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(index)] : '0';
}

std::string IntegerPart(const TDecimal &d, bool thousands)
{
    std::string s;
    // The first exponent digits form the integer part; an exponent of 0 or less means a value
    // below one, shown as "0".
    if (d.exponent <= 0)
        s = "0";
    for (int k = 0; k < d.exponent; ++k)
        s += DigitAt(d, k);
    if (thousands) {
        const char sep = FormatSettings().ThousandSeparator;
        // Separators are inserted from the right, every three digits: "1234567" gets one at
        // position 4 and then at 1, giving "1.234.567". Going leftward keeps the earlier positions
        // valid.
        for (int pos = static_cast<int>(s.size()) - 3; pos > 0; pos -= 3)
            s.insert(s.begin() + pos, sep);
    }
    return s;
}

std::string ExponentText(int e, int minDigits, bool plusSign)
{
    // Worked example: e = -5 with minDigits 2 gives "-05"; e = 3 with plusSign and minDigits 0
    // gives "+3".
    std::string s = e < 0 ? "-" : (plusSign ? "+" : "");
    std::string num = std::to_string(e < 0 ? -e : e);
    while (static_cast<int>(num.size()) < minDigits)
        num.insert(num.begin(), '0');
    return s + num;
}

std::string FormatGeneral(TDecimal d, int precision, int expDigits)
{
    RoundTo(d, precision);
    if (d.digits.empty())
        return "0";
    const char dec = FormatSettings().DecimalSeparator;
    std::string s = d.negative ? "-" : "";
    // Scientific when the integer part needs more digits than precision, or when the value is
    // below 0.00001 (exponent below -4). Worked example: 1.5E-10 is "15" with exponent -9, so
    // "1,5E-10"; 0.00001 has exponent -4 and stays "0,00001".
    if (d.exponent > precision || d.exponent < -4) {
        s += d.digits[0];
        if (d.digits.size() > 1)
            s += dec + d.digits.substr(1);
        return s + "E" + ExponentText(d.exponent - 1, expDigits, false);
    }
    s += IntegerPart(d, false);
    // Decimals appear only when digits remain past the integer places; a negative exponent puts
    // zeros first. Worked example: 0.05, exponent -1, gives "0" "," "0" "5".
    if (static_cast<int>(d.digits.size()) > d.exponent) {
        s += dec;
        for (int k = d.exponent; k < 0; ++k)
            s += '0';
        s += d.digits.substr(static_cast<size_t>(std::max(d.exponent, 0)));
    }
    return s;
}

// The mantissa always has precision digits, padded with zeros by DigitAt: 1.5 with precision 4 and
// digits 2 gives "1,500E+00". A zero value gets exponent 0 and no minus sign.
std::string FormatExponent(TDecimal d, int precision, int expDigits)
{
    RoundTo(d, precision);
    std::string s = d.negative && !d.digits.empty() ? "-" : "";
    s += DigitAt(d, 0);
    if (precision > 1) {
        s += FormatSettings().DecimalSeparator;
        for (int k = 1; k < precision; ++k)
            s += DigitAt(d, k);
    }
    const int e = d.digits.empty() ? 0 : d.exponent - 1;
    return s + "E" + ExponentText(e, expDigits, true);
}

// Digits of a fixed-point number without its sign; empty when the value has
// more integer digits than precision.
bool FixedDigits(TDecimal &d, int precision, int decimals, bool thousands, std::string &out)
{
    // The first test avoids rounding when the integer part is already too long. The second catches
    // a carry that adds an integer digit: 99.96 with precision 2 rounds to 100, so the caller
    // falls back to the general format.
    if (d.exponent > precision)
        return false;
    // Rounds at whichever comes first, precision significant digits or decimals places past the
    // point. Worked example: 3.14159 with 2 decimals has exponent 1, so n = 3 and the result is
    // "3,14".
    RoundTo(d, std::min(precision, d.exponent + decimals));
    if (d.exponent > precision)
        return false;
    out = IntegerPart(d, thousands);
    if (decimals > 0) {
        out += FormatSettings().DecimalSeparator;
        for (int k = 0; k < decimals; ++k)
            out += DigitAt(d, d.exponent + k);
    }
    return true;
}

std::string CurrencyLayout(const std::string &number, bool negative)
{
    // In the layouts '$' stands for the currency string and '1' for the number; every other
    // character is copied. With the default CurrencyFormat 2 the text is the currency string, a
    // blank, then the number.
    static const char *const kPositive[4] = {"$1", "1$", "$ 1", "1 $"};
    static const char *const kNegative[16] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                              "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    const TFormatSettings &fs = FormatSettings();
    // Settings out of range are clamped to the first or last layout, so the index stays inside the
    // arrays.
    const char *layout = negative ? kNegative[std::clamp(fs.NegCurrFormat, 0, 15)]
                                  : kPositive[std::clamp(fs.CurrencyFormat, 0, 3)];
    std::string s;
    for (const char *p = layout; *p; ++p) {
        if (*p == '$') s += fs.CurrencyString;
        else if (*p == '1') s += number;
        else s += *p;
    }
    return s;
}

} // namespace

String FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    // NaN and infinities ignore precision, digits and the settings.
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // 18 is the number of digits ToDecimal supplies.
    precision = std::clamp(precision, 1, 18);
    TDecimal d = ToDecimal(value);
    switch (format) {
    case ffGeneral:
        return FormatGeneral(d, precision, std::clamp(digits, 0, 4));
    case ffExponent:
        return FormatExponent(d, precision, std::clamp(digits, 0, 4));
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        // FixedDigits rounds d in place, so an unrounded copy is kept for the general-format
        // fallback.
        const TDecimal original = d;
        std::string num;
        if (!FixedDigits(d, precision, std::clamp(digits, 0, 18), format != ffFixed, num))
            return FormatGeneral(original, precision, 0);
        // A value that rounds to zero has empty digits and loses its sign: -0.001 with 2 decimals
        // gives "0,00".
        const bool negative = d.negative && !d.digits.empty();
        if (format == ffCurrency)
            return CurrencyLayout(num, negative);
        return negative ? "-" + num : num;
    }
    }
    // Reached only for a format value outside the enumeration.
    return FormatGeneral(d, precision, 0);
}

String FloatToStr(double value)
{
    // 15 digits hide the binary noise of the 17th and 18th: 0.1 + 0.2 rounds to "3" with exponent
    // 0 and prints "0,3".
    return FloatToStrF(value, ffGeneral, 15, 0);
}

} // namespace plat
