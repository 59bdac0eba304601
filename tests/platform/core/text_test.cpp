// Windows-1252 codec and its best fit, UTF conversions and the number
// conversions with the Dutch settings.
#include "platform/core/Text.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

using namespace plat;

namespace {

// Every test starts from the process defaults and leaves them so.
class TextTest : public ::testing::Test {
protected:
    void TearDown() override { FormatSettings() = TFormatSettings(); }
};

} // namespace

TEST_F(TextTest, AnsiCodecMapsEveryByteAndBack)
{
    EXPECT_EQ(Utf8ToAnsi("caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC"), "\x80");          // euro
    EXPECT_EQ(Utf8ToAnsi("\xE2\x80\x9C" "a" "\xE2\x80\x9D"), "\x93" "a" "\x94");
    EXPECT_EQ(AnsiToUtf8("\x80\x9F\xE9\xFF"), "\xE2\x82\xAC\xC5\xB8\xC3\xA9\xC3\xBF");
    // All 256 bytes survive the round trip, the five undefined ones included.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
    EXPECT_EQ(AnsiToUtf8("\x81"), "\xC2\x81");
}

TEST_F(TextTest, AnsiCodecReplacesWhatTheCodePageLacks)
{
    struct Case { const char *utf8; const char *ansi; };
    const Case cases[] = {
        {"\xCE\xB1", "?"},                 // Greek alpha
        {"\xE4\xB8\xAD" "x", "?x"},        // CJK, then ASCII
        {"\xF0\x9F\x98\x80", "?"},         // four-byte emoji is one character
        {"\xC2\x80", "?"},                 // U+0080 is not in the code page
        {"a\xFF" "b", "a?b"},              // invalid byte
        {"\xC3", "?"},                     // truncated sequence
        {"\xC0\xAF", "??"},                // overlong "/"
        {"\xED\xA0\x80", "???"},           // encoded surrogate
    };
    for (const Case &c : cases)
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
}

TEST_F(TextTest, UtfConversionsMarkEachMalformedByte)
{
    struct Case { std::string utf8; std::u32string chars; };
    const Case cases[] = {
        {"A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"A\u00E9\u20AC\U0001F600"},
        {"x\xC3", U"x\uFFFD"},                               // cut short
        {"\xC3(", U"\uFFFD("},                                // no continuation byte
        {"\x80" "a", U"\uFFFDa"},                              // a continuation byte alone
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                         // overlong "/"
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},                // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},       // above U+10FFFF
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToUtf32(c.utf8), c.chars);
    }
    EXPECT_EQ(Utf8ToUtf16("a\xF0\x9F\x98\x80\xC3"), std::u16string(u"a\U0001F600\uFFFD"));
    EXPECT_EQ(Utf16ToUtf8(u"a\U0001F600\u00E9"), "a\xF0\x9F\x98\x80\xC3\xA9");
    // A surrogate without its partner, high or low, is replaced.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'x', char16_t(0xD800)}), "x\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'y'}), "\xEF\xBF\xBD" "y");
}

// fit: the code point kept, -1 for none.
TEST_F(TextTest, BestFitKeepsTheNearestLetterOfTheCodePage)
{
    struct Case { char32_t c; long fit; };
    const Case cases[] = {
        // Letters with a diacritic the code page lacks: the base letter.
        {U'ğ', 'g'}, {U'ş', 's'}, {U'ő', 'o'}, {U'ć', 'c'}, {U'Ş', 'S'}, {U'Ğ', 'G'}, {U'İ', 'I'},
        {U'ń', 'n'}, {U'ś', 's'}, {U'ź', 'z'}, {U'ż', 'z'}, {U'ą', 'a'}, {U'ę', 'e'}, {U'č', 'c'},
        {U'ř', 'r'}, {U'ů', 'u'}, {U'ā', 'a'}, {U'ē', 'e'}, {U'Ő', 'O'}, {U'Ř', 'R'}, {U'ș', 's'},
        {U'Ț', 'T'}, {U'ơ', 'o'}, {U'Ư', 'U'}, {U'ǎ', 'a'}, {U'ǧ', 'g'},
        // ... or the letter of the code page that carries part of them.
        {U'ǖ', U'ü'}, {U'ǽ', U'æ'}, {U'ǿ', U'ø'}, {U'ế', U'ê'}, {U'ẫ', U'â'},
        // A stroke, bar or hook is no mark Unicode takes apart.
        {U'ı', 'i'}, {U'ł', 'l'}, {U'Ł', 'L'}, {U'đ', 'd'}, {U'Đ', U'Ð'}, {U'ħ', 'h'}, {U'ŧ', 't'},
        {U'ŋ', 'n'}, {U'ŀ', 'l'}, {U'ƙ', 'k'}, {U'Ɗ', 'D'}, {U'ƴ', 'y'}, {U'ƶ', 'z'}, {U'Ɨ', 'I'},
        // Letters the code page holds stay, in its high half too.
        {U'é', U'é'}, {U'Ç', U'Ç'}, {U'ö', U'ö'}, {U'ß', U'ß'}, {U'ÿ', U'ÿ'}, {U'Š', U'Š'}, {U'š', U'š'},
        {U'Ž', U'Ž'}, {U'ž', U'ž'}, {U'Œ', U'Œ'}, {U'œ', U'œ'}, {U'Ÿ', U'Ÿ'}, {U'ƒ', U'ƒ'}, {U'€', U'€'},
        {U'™', U'™'},
        // ASCII, controls included.
        {U'A', 'A'}, {U'z', 'z'}, {U'0', '0'}, {U';', ';'}, {U' ', ' '}, {0, 0}, {0x7F, 0x7F},
        // The C1 range: only the five codes the code page leaves open read
        // back as themselves.
        {0x80, -1}, {0x81, 0x81}, {0x85, -1}, {0x8D, 0x8D}, {0x8F, 0x8F}, {0x90, 0x90}, {0x9D, 0x9D},
        {0x9F, -1},
        // No letter there: other scripts, symbols (one that decomposes too),
        // ligatures, letters of their own, lone marks.
        {U'中', -1}, {U'α', -1}, {U'й', -1}, {U'≠', -1}, {U'№', -1}, {U'ə', -1},
        {U'ĳ', -1}, {U'ǆ', -1}, {0x0306, -1}, {0xFFFD, -1},
        // Beyond the basic plane: emoji, a mathematical letter, an ideograph
        // that decomposes; a surrogate and what lies above Unicode.
        {U'\U0001F600', -1}, {U'\U0001D400', -1}, {U'\U0002F800', -1}, {0xD800, -1}, {0x110000, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<long>(c.c));
        const std::optional<char32_t> fit = BestFitAnsiChar(c.c);
        EXPECT_EQ(fit ? static_cast<long>(*fit) : -1, c.fit);
    }
}

// Every letter of Latin Extended-A has a fit but the ligature IJ; every fit
// is held by the code page and fits to itself.
TEST_F(TextTest, BestFitCoversLatinExtendedAAndStaysInTheCodePage)
{
    for (char32_t c = 0x100; c <= 0x17F; ++c) {
        if (c == 0x132 || c == 0x133)
            EXPECT_FALSE(BestFitAnsiChar(c)) << static_cast<long>(c);
        else
            EXPECT_TRUE(BestFitAnsiChar(c)) << static_cast<long>(c);
    }
    for (char32_t c = 0; c < 0x30000; ++c) {
        const std::optional<char32_t> fit = BestFitAnsiChar(c);
        if (!fit)
            continue;
        const String utf8 = Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(*fit)));
        ASSERT_EQ(AnsiToUtf8(Utf8ToAnsi(utf8)), utf8) << static_cast<long>(c);
        ASSERT_EQ(BestFitAnsiChar(*fit), fit) << static_cast<long>(c);
    }
}

TEST_F(TextTest, TrimAndCase)
{
    EXPECT_EQ(Trim(" \t\r\n ab c \x01"), "ab c");
    EXPECT_EQ(TrimLeft("  x "), "x ");
    EXPECT_EQ(TrimRight("  x \t"), "  x");
    EXPECT_EQ(Trim("   "), "");
    // Non-ASCII bytes are neither trimmed nor case-mapped.
    EXPECT_EQ(Trim("\xC3\xA9 "), "\xC3\xA9");
    EXPECT_EQ(UpperCase("abz\xC3\xA9"), "ABZ\xC3\xA9");
    EXPECT_EQ(LowerCase("FWn01"), "fwn01");
    EXPECT_TRUE(SameText("Settings", "SETTINGS"));
    EXPECT_FALSE(SameText("Settings", "Setting"));
    EXPECT_TRUE(AnsiSameText("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));
}

TEST_F(TextTest, IntegerConversions)
{
    struct Case { const char *text; bool ok; int value; };
    const Case cases[] = {
        {"0", true, 0}, {"23", true, 23}, {"-1", true, -1}, {"+7", true, 7},
        {"  42", true, 42}, {"$1F", true, 31}, {"0x10", true, 16}, {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0}, {"42 ", false, 0}, {"", false, 0}, {"-", false, 0},
        {"1,5", false, 0}, {"abc", false, 0}, {"$", false, 0}, {"12a", false, 0},
    };
    for (const Case &c : cases) {
        int v = -999;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        EXPECT_EQ(StrToIntDef(c.text, -999), c.ok ? c.value : -999) << c.text;
    }
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    int64_t big = 0;
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", big));
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToStr(int64_t{1} << 40), "1099511627776");
}

TEST_F(TextTest, ConversionErrorsCarryTheFrameworkMessages)
{
    try {
        StrToInt("abc");
        FAIL() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    try {
        StrToFloat("x");
        FAIL() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid floating point value");
    }
    EXPECT_THROW(StrToInt64(" "), EConvertError);
}

TEST_F(TextTest, FloatParsingUsesTheDecimalSeparator)
{
    struct Case { const char *text; bool ok; double value; };
    const Case cases[] = {
        {"23", true, 23}, {"9999", true, 9999}, {"-1", true, -1}, {" 1,5 ", true, 1.5},
        {",5", true, 0.5}, {"5,", true, 5}, {"1,5E+02", true, 150}, {"2e-3", true, 0.002},
        {"-0,25", true, -0.25},
        // The thousands separator and the other decimal point are not numbers.
        {"1.5", false, 0}, {"1.234,5", false, 0}, {"", false, 0}, {",", false, 0},
        {"1e", false, 0}, {"1e400", false, 0}, {"1,5x", false, 0}, {"INF", false, 0},
    };
    for (const Case &c : cases) {
        double v = -1;
        EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    FormatSettings().DecimalSeparator = '.';
    EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
    EXPECT_FALSE(TryStrToFloat("1,5", *std::make_unique<double>()));
}

TEST_F(TextTest, FloatFormatting)
{
    struct Case { double value; TFloatFormat format; int precision, digits; const char *text; };
    const Case cases[] = {
        // Recorded item times: general, five digits, no decimals.
        {23.0, ffGeneral, 5, 0, "23"},
        {22.999999999999996, ffGeneral, 5, 0, "23"},
        {10, ffGeneral, 5, 0, "10"},
        {1, ffGeneral, 5, 0, "1"},
        {0, ffGeneral, 5, 0, "0"},
        {-0.0, ffGeneral, 5, 0, "0"},
        {23.5, ffGeneral, 5, 0, "23,5"},
        {123456, ffGeneral, 5, 0, "1,2346E5"},
        {0.0001, ffGeneral, 15, 0, "0,0001"},
        {0.000001, ffGeneral, 15, 0, "1E-6"},
        {1.5e-10, ffGeneral, 15, 2, "1,5E-10"},
        {1e20, ffGeneral, 15, 0, "1E20"},
        {2.5, ffGeneral, 1, 0, "3"},          // halves away from zero
        {-2.5, ffGeneral, 1, 0, "-3"},
        // Shown response times: one decimal, thousands separators, precision 5.
        {1.25, ffNumber, 5, 1, "1,3"},
        {-0.3, ffNumber, 5, 1, "-0,3"},
        {-0.04, ffNumber, 5, 1, "0,0"},       // never "-0,0"
        {-0.0, ffNumber, 5, 1, "0,0"},
        {12.34, ffNumber, 5, 1, "12,3"},
        {1234.56, ffNumber, 5, 1, "1.234,6"},
        {12345.67, ffNumber, 5, 1, "12.346,0"},
        {1234567.0, ffNumber, 15, 2, "1.234.567,00"},
        {123456.7, ffNumber, 5, 1, "1,2346E5"}, // more integer digits than precision
        {0.96, ffNumber, 5, 1, "1,0"},
        {9.96, ffFixed, 5, 1, "10,0"},
        {1234.5, ffFixed, 15, 2, "1234,50"},
        {0.5, ffFixed, 15, 0, "1"},
        {-0.4, ffFixed, 15, 0, "0"},
        {1234.5, ffExponent, 4, 2, "1,235E+03"},
        {0.00123, ffExponent, 3, 0, "1,23E-3"},
        {0, ffExponent, 4, 2, "0,000E+00"},
        {1234.5, ffCurrency, 15, 2, "\xE2\x82\xAC 1.234,50"},
        {-1234.5, ffCurrency, 15, 2, "\xE2\x82\xAC -1.234,50"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.text)
            << c.value << " format " << c.format << " p" << c.precision << " d" << c.digits;
    EXPECT_EQ(FloatToStr(0.1), "0,1");
    EXPECT_EQ(FloatToStr(1.0 / 3), "0,333333333333333");
    EXPECT_EQ(FloatToStr(NAN), "NAN");
    EXPECT_EQ(FloatToStr(-INFINITY), "-INF");
}

TEST_F(TextTest, FormattedNumbersParseBack)
{
    // The program stores times and scores and reads them again.
    for (const double v : {0.0, 1.0, 10.0, 23.5, 9999.0, -7.25, 0.0001})
        EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(v)), v) << v;
}
