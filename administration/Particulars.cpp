/*
 * Holds the window-free rules on an administration's particulars. Taken decides, per field kind,
 * what a character becomes; KeyTaken applies it to typed keys and FilterText to pasted or assigned
 * text. CheckCode and MayContinue feed CheckStart, which checks code, sex, form and birth date in
 * that order. ContinueStep and ResumedState map the state numbers when a saved administration is
 * resumed.
 */
#include "administration/Particulars.h"

#include "administration/Age.h"
#include "platform/core/Dates.h"
#include "platform/core/Text.h"

#include <optional>

namespace adm {

namespace {

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool AllDigits(const std::string &s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Whole number of at most nine digits; -1 for anything else.
int SmallNumber(const std::string &s)
{
    // Nine digits stay below the int maximum, so std::stoi cannot overflow here.
    if (s.empty() || s.size() > 9 || !AllDigits(s))
        return -1;
    return std::stoi(s);
}

bool CharAllowed(TFieldKind kind, char32_t c)
{
    switch (kind) {
    case TFieldKind::Code:
        return IsDigit(c) || IsAsciiLetter(c) || c == ' ' || c == '#' || c == '(' || c == ')' || c == '-' ||
               c == '_';
    case TFieldKind::CodeNoBlank:
        return c != ' ' && CharAllowed(TFieldKind::Code, c);
    case TFieldKind::Digits:
        return IsDigit(c);
    // A free-text character passes only when the code page holds it as itself. Comparing the
    // optional gives false when there is no fit.
    case TFieldKind::Text:
        // Control characters include C1 (0x80..0x9F), which 1252 maps to
        // printable signs only through its own table, never as themselves.
        return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F) && c != ';' && plat::BestFitAnsiChar(c) == c;
    }
    return false;
}

// What the field takes for c: c, for free text the letter a Windows-1252
// file keeps for it, or 0 when the field refuses it.
char32_t Taken(TFieldKind kind, char32_t c)
{
    // The fitted letter is checked again, so a fit that lands on ";" or a control character is
    // still refused.
    if (kind == TFieldKind::Text) {
        const std::optional<char32_t> fit = plat::BestFitAnsiChar(c);
        if (!fit)
            return 0;
        c = *fit;
    }
    return CharAllowed(kind, c) ? c : 0;
}

} // namespace

char32_t KeyTaken(TFieldKind kind, char32_t key) { return key == kBackspace ? key : Taken(kind, key); }

const char *KeyMessage(TFieldKind kind)
{
    switch (kind) {
    case TFieldKind::Code:
    case TFieldKind::CodeNoBlank:
        return kMsgCodeTekens;
    case TFieldKind::Digits:
        return kMsgCijfers;
    case TFieldKind::Text:
        return nullptr; // free text: a refused character goes without a word
    }
    return nullptr;
}

std::string FilterText(TFieldKind kind, const std::string &utf8, bool *changed)
{
    // Every character a filter lets through lies in the basic plane.
    std::u16string kept;
    bool any = false;
    for (char32_t c : plat::Utf8ToUtf32(utf8)) {
        const char32_t taken = Taken(kind, c);
        if (taken)
            kept += static_cast<char16_t>(taken);
        any = any || taken != c;
    }
    if (changed)
        *changed = any;
    return plat::Utf16ToUtf8(kept);
}

std::string SchoonNaam(const std::string &s)
{
    std::string out;
    for (char c : s)
        if (c != 0 && c != 9 && c != 10 && c != 13 && c != 32)
            out += c;
    return out;
}

std::string VulLinks(const std::string &s, char c, size_t length)
{
    // Example: "7" padded with '0' to length 2 gives "07".
    return s.size() >= length ? s : std::string(length - s.size(), c) + s;
}

bool CodeEmpty(const std::string &code) { return SchoonNaam(code).empty(); }

bool CodeLeavesFolder(const std::string &code)
{
    return code.find('/') != std::string::npos || code.find('\\') != std::string::npos ||
           code.find("..") != std::string::npos;
}

bool CodeRefused(const std::string &code)
{
    // A code passes only when filtering it as a Code field leaves it unchanged. A blank is
    // therefore allowed, but a tab or an accented letter is not.
    return CodeLeavesFolder(code) || FilterText(TFieldKind::Code, code) != code;
}

std::string BaseName(const std::string &code, const std::string &day, const std::string &month,
                     const std::string &year)
{
    return SchoonNaam(code) + "_" + day + "-" + month + "-" + year;
}

std::string RenumberedCode(const std::string &code, int current, int counter)
{
    const std::string suffix = " #" + std::to_string(counter);
    // Example with counter 3: "Jan #2" with current 2 becomes "Jan #3". With current 0, or with no
    // " #" in the code, " #3" is appended.
    if (current > 0) {
        const size_t hash = code.rfind(" #");
        if (hash != std::string::npos)
            return code.substr(0, hash) + suffix;
    }
    return code + suffix;
}

TBirthCheck MayContinue(const TParticulars &p, plat::TDateTime today, const TBirthRules &rules)
{
    TBirthCheck r;
    const int day = SmallNumber(p.gebdag), month = SmallNumber(p.gebmnd);
    // Completeness needs a two-character day and month in range and a four-character year. A day
    // of "00" still passes here and is left to TryEncodeDate.
    r.complete = !CodeEmpty(p.code) && p.sex >= 0 && p.gebdag.size() == 2 && day >= 0 && day < 32 &&
                 p.gebmnd.size() == 2 && month >= 0 && month < 13 && p.gebjaar.size() == 4 && (p.form >= 0 || !rules.requireForm);
    if (!r.complete)
        return r;
    // Pasted or stored non-digits make the birth date invalid.
    const int year = SmallNumber(p.gebjaar);
    const int testYear = SmallNumber(p.afnjaar);
    // A non-numeric birth year, or a non-numeric test year when the not-applicable rule applies,
    // leaves valid false even though complete is true.
    if (year < 0 || (rules.notApplicable && testYear < 0))
        return r;
    // Example: a birth year of 2014 with a test year of 2015 gives 2015 >= 2015, so the date is
    // not applicable.
    if (rules.notApplicable && year + 1 >= testYear) {
        r.notApplicable = true;
        return r;
    }
    if (!plat::TryEncodeDate(year, month, day, r.birth))
        return r;
    const Leeftijd age = BerekenLeeftijd(r.birth, today);
    r.ageInMonths = age.months;
    r.ageText = age.text;
    r.valid = true;
    return r;
}

TFocus BirthDateFocus(const TParticulars &p)
{
    const int month = SmallNumber(p.gebmnd);
    // Any two-character month from 0 to 12 counts as good, so "00" also sends the focus to the
    // day.
    return p.gebmnd.size() == 2 && month >= 0 && month < 13 ? TFocus::Egebdag : TFocus::Egebmnd;
}

TCodeCheck CheckCode(const std::string &code, const char *emptyMessage)
{
    if (CodeEmpty(code))
        return {emptyMessage, TFocus::Keep};
    if (CodeRefused(code))
        return {kMsgCodeTekens, TFocus::Ecode};
    return {};
}

TStartCheck CheckStart(const TParticulars &p, plat::TDateTime today)
{
    TStartCheck r;
    if (const TCodeCheck code = CheckCode(p.code, kMsgGeenNaam); code.message) {
        r.message = code.message;
        r.focus = code.focus;
        return r;
    }
    // The checks run in this order and the first failure wins. The sex and form messages leave the
    // focus where it is.
    if (p.sex < 0) {
        r.message = kMsgGeenSekse;
        return r;
    }
    if (p.form < 0) {
        r.message = kMsgGeenVersie;
        return r;
    }
    r.birth = MayContinue(p, today);
    if (!r.birth.valid) {
        r.message = kMsgGeboortedatum;
        r.focus = BirthDateFocus(p);
    }
    return r;
}

TContinueStep ContinueStep(int state)
{
    // States 3 and 5 both continue as 5 with the FW introduction and the other-subtest-done flag,
    // and states 4 and 6 as 6 with FV. States 1 and 2 keep their number, and any other state comes
    // back unchanged with FW and no flag.
    switch (state) {
    case 1:
        return {1, TSubtest::FV, 0};
    case 2:
        return {2, TSubtest::FW, 0};
    case 3:
        return {5, TSubtest::FW, 1};
    case 4:
        return {6, TSubtest::FV, 1};
    case 5:
        return {5, TSubtest::FW, 1};
    case 6:
        return {6, TSubtest::FV, 1};
    default:
        return {state, TSubtest::FW, 0};
    }
}

int ResumedState(int state, const std::string &lastFW, const std::string &lastFV)
{
    // Example: state 5 with the last FW entry "15" becomes 7, and state 6 becomes 7 with the last
    // FV entry "12". Any other pair keeps its state.
    if ((state == 5 && lastFW == "15") || (state == 6 && lastFV == "12"))
        return 7;
    return state;
}

} // namespace adm
