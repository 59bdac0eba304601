/*
 * Loads, edits and saves the correction of one administration. LaadData clears all state, reads
 * the FW and FV data files and applies the last record of each to the particulars, the state, the
 * score grids and the twelve item lists per subtest. SetItem and CheckEdits change that state and
 * rebuild lines in the data grids. Opslaan puts the built lines in place and writes both grids to
 * "_gecorrigeerd" files. The free functions parse dates, limit the correction text and derive file
 * keys.
 */
#include "administration/Correction.h"

#include "administration/Age.h"
#include "administration/DataFiles.h"
#include "platform/core/Dates.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Files.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Text.h"

#include <algorithm>

namespace adm {

namespace {

bool Digits(const std::string &s, size_t n)
{
    // True only for exactly n ASCII digits. DateOf passes the string's own size, so there it only
    // asks that every character is a digit.
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Trim(const std::string &s)
{
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

} // namespace

bool DateOf(const std::string &d, const std::string &m, const std::string &y, plat::TDateTime &out)
{
    const std::string dd = Trim(d), mm = Trim(m), yy = Trim(y);
    // Day and month may have one or two digits and the year up to four, so std::stoi can neither
    // fail nor overflow, and TryEncodeDate rejects impossible dates. Example: " 7", "3" and "2015"
    // give 7 March 2015.
    if (dd.empty() || mm.empty() || yy.empty() || dd.size() > 2 || mm.size() > 2 || yy.size() > 4)
        return false;
    for (const std::string *s : {&dd, &mm, &yy})
        if (!Digits(*s, s->size()))
            return false;
    return plat::TryEncodeDate(std::stoi(yy), std::stoi(mm), std::stoi(dd), out);
}

// There is no change when the text fits or did not grow. Example: a loaded 15-character text grows
// to 17 with the caret at 10. The old text stays, and the caret moves back by the 2 added
// characters to 8, never below 0.
std::optional<TLimitedText> LimitCorrText(const std::string &before, const std::string &text, int caret)
{
    const std::u32string chars = plat::Utf8ToUtf32(text);
    const size_t limit = kCorrTextLength, had = plat::Utf8ToUtf32(before).size();
    // Shortening is always let through, so a loaded longer text can be cut.
    if (chars.size() <= limit || chars.size() <= had)
        return std::nullopt;
    // A loaded longer text stays as it was and takes no more.
    if (had > limit)
        return TLimitedText{before, std::max(0, caret - static_cast<int>(chars.size() - had))};
    // Typed or pasted: the characters past the twelfth go. Text fields hold
    // only characters of the basic plane.
    return TLimitedText{plat::Utf16ToUtf8(std::u16string(chars.begin(), chars.begin() + static_cast<long>(limit))),
                        static_cast<int>(limit)};
}

std::string ReportKey(const std::string &reportName)
{
    // With no separator, npos + 1 wraps to 0 and the whole name is kept. The extension is cut from
    // the last dot.
    std::string name = reportName.substr(reportName.find_last_of("\\/") + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    // 1-based p of the last blank; the characters p-2 .. p go, those before
    // the first character being none, and "_" comes in their place.
    const size_t blank = name.rfind(' ');
    const long p = blank == std::string::npos ? 0 : static_cast<long>(blank) + 1;
    // Example: in "abc def" the blank is at p 4, so from is 2 and "bc " is erased, giving "adef".
    // The "_" then goes in at index 1, giving "a_def". Without a blank, p is 0, nothing is erased
    // and "_" goes in front, so "x" becomes "_x".
    const long from = std::max(1L, p - 2);
    if (p >= 1)
        name.erase(static_cast<size_t>(from - 1), static_cast<size_t>(p - from + 1));
    name.insert(static_cast<size_t>(std::max(1L, p - 2) - 1), "_");
    return name;
}

std::string UnpaddedKey(const std::string &key)
{
    // "..._dd-mm-yyyy"
    const size_t n = key.size();
    // A key that does not end in "_dd-mm-yyyy" comes back unchanged. Otherwise one leading zero of
    // the day and of the month is dropped, so "ab_07-03-2015" becomes "ab_7-3-2015".
    if (n < 11 || key[n - 11] != '_' || key[n - 8] != '-' || key[n - 5] != '-' ||
        !Digits(key.substr(n - 10, 2), 2) || !Digits(key.substr(n - 7, 2), 2) || !Digits(key.substr(n - 4), 4))
        return key;
    auto unpad = [](const std::string &s) { return s[0] == '0' ? s.substr(1) : s; };
    return key.substr(0, n - 10) + unpad(key.substr(n - 10, 2)) + "-" + unpad(key.substr(n - 7, 2)) + "-" +
           key.substr(n - 4);
}

void TCorrection::WisGegevens()
{
    P = TParticulars{};
    State = 0;
    AgeInMonths = 0;
    AgeText.clear();
    Valid = false;
    SGRscoreFW.Clear();
    SGRscoreFV.Clear();
    ElaatsteFW.clear();
    ELaatsteFV.clear();
    // Entries restart at 1. MaakRegelFW and MaakRegelFV pass the entry minus one.
    EntryFW = EntryFV = 1;
    DataFW.Clear();
    DataFV.Clear();
    for (auto *items : {&ItemsFW, &ItemsFV})
        items->fill(TItemList{});
    loaded_ = false;
}

void TCorrection::Apply(TSubtest s, const TParsedRecord &r)
{
    const bool fw = s == TSubtest::FW;
    (fw ? EntryFW : EntryFV) =
        ApplyRecord(r, false, P, State, fw ? SGRscoreFW : SGRscoreFV, fw ? ElaatsteFW : ELaatsteFV);
    auto &items = Items(s);
    // The twelve item rows start at the profile's first item row. A blank cell in column 1
    // disables the item with index -1, and any other cell is read as its index.
    for (int k = 0; k < 12; ++k) {
        const std::string &score = r.rows[Profile(s).firstItemRow + k][1];
        items[k].enabled = !score.empty();
        items[k].index = score.empty() ? -1 : std::stoi(score);
    }
}

TCorrection::TLoad TCorrection::LaadData(const std::string &key)
{
    WisGegevens();
    Confirmed = false;
    Key = key;
    // A renumbered administration's data files carry the date unpadded.
    std::string base = key;
    // The unpadded name is used only when the padded FW file is missing and the unpadded one
    // exists. The FV file is then read from the same base, and Key keeps the padded form.
    if (!plat::FileExists(DataFileFW(DataPath, base)) && plat::FileExists(DataFileFW(DataPath, UnpaddedKey(key))))
        base = UnpaddedKey(key);

    const TSubtestProfile &fwp = Profile(TSubtest::FW), &fvp = Profile(TSubtest::FV);
    TLoad result;
    // A damaged file clears whatever was already applied, so a failed load never leaves one
    // subtest filled.
    auto damaged = [&](const TSubtestProfile &p) {
        WisGegevens();
        result.result = TLoadResult::Damaged;
        result.message = p.damaged;
        return result;
    };
    plat::TStringList fw, fv;
    try {
        if (LoadLines(DataFileFW(DataPath, base), fw) != adm::TLoadResult::Ok)
            return damaged(fwp);
        if (LoadLines(DataFileFV(DataPath, base), fv) != adm::TLoadResult::Ok)
            return damaged(fvp);
    } catch (const plat::Exception &e) {
        result.result = TLoadResult::Missing;
        result.message = e.Message;
        return result;
    }
    DataFW.Lines = fw;
    DataFV.Lines = fv;
    DataFW.VulGrid();
    DataFV.VulGrid();

    // Only the last line of each file is parsed, and an empty file gives LeesRegel an empty line.
    // FW is applied before FV is parsed, so a damaged FV also undoes FW.
    const auto pf = LeesRegel(fwp, fw.Count() ? fw[fw.Count() - 1] : std::string(), true);
    if (!pf)
        return damaged(fwp);
    Apply(TSubtest::FW, *pf);
    const auto pv = LeesRegel(fvp, fv.Count() ? fv[fv.Count() - 1] : std::string(), true);
    if (!pv)
        return damaged(fvp);
    Apply(TSubtest::FV, *pv);
    // A finished second subtest whose state was never moved on counts as
    // finished, as a resume counts it.
    State = ResumedState(State, ElaatsteFW, ELaatsteFV);
    loaded_ = true;
    return result;
}

void TCorrection::ScoresFromLists()
{
    for (TSubtest s : {TSubtest::FW, TSubtest::FV}) {
        TScoreGrid &grid = s == TSubtest::FW ? SGRscoreFW : SGRscoreFV;
        const int first = Profile(s).firstItemRow;
        const auto &items = Items(s);
        for (int k = 0; k < 12; ++k) {
            const TItemList &l = items[k];
            grid.SetCells(2, first + k, l.enabled && l.index >= 0 ? std::to_string(l.index) : std::string());
        }
    }
}

void TCorrection::SetItem(TSubtest s, int item, int index)
{
    if (item < 1 || item > 12)
        return;
    TItemList &l = Items(s)[item - 1];
    if (!l.enabled)
        return;
    // Only 0 and 1 are kept; any other index clears the item to -1. Every item of both subtests is
    // then copied into the score grids.
    l.index = index < 0 || index > 1 ? -1 : index;
    ScoresFromLists();
}

scoring::TScores TCorrection::BerekenTS() const
{
    return adm::BerekenTS(P, State, AgeInMonths, SGRscoreFW, SGRscoreFV, scoring::TVariant::Report);
}

std::string TCorrection::MaakRegelFW() const
{
    return MaakRegel(Profile(TSubtest::FW), P, {ElaatsteFW, State}, SGRscoreFW, EntryFW - 1, BerekenTS());
}

std::string TCorrection::MaakRegelFV() const
{
    return MaakRegel(Profile(TSubtest::FV), P, {ELaatsteFV, State}, SGRscoreFV, EntryFV - 1, BerekenTS());
}

void TCorrection::VervangRegels()
{
    if (const int r = ZoekRegel()) {
        DataFW.VervangRegel(r, MaakRegelFW());
        DataFV.VervangRegel(r, MaakRegelFV());
    }
}

TCorrection::TCheck TCorrection::CheckEdits(plat::TDateTime today)
{
    TCheck c;
    Valid = false;
    // Typed codes cannot leave the data folder; a loaded one might.
    if (const TCodeCheck code = CheckCode(P.code, kMsgCorrGeenNaam); code.message) {
        c.message = code.message;
        c.focus = code.focus;
        return c;
    }
    const TBirthCheck birth = MayContinue(P, today, {.requireForm = false, .notApplicable = false});
    plat::TDateTime testDate = 0;
    if (!birth.valid || !DateOf(P.afndag, P.afnmnd, P.afnjaar, testDate)) {
        c.message = kMsgGeboortedatum;
        c.focus = BirthDateFocus(P);
        return c;
    }
    // The age runs to the test date, not to today. It must be set before the lines are built,
    // because BerekenTS takes AgeInMonths. The key is rebuilt from the raw code and test-date
    // fields, and each grid is left with one new line.
    const Leeftijd age = BerekenLeeftijd(birth.birth, testDate);
    AgeInMonths = age.months;
    AgeText = age.text;
    Valid = true;
    Key = P.code + "_" + P.afndag + "-" + P.afnmnd + "-" + P.afnjaar;
    DataFW.Clear();
    DataFV.Clear();
    DataFW.VoegRegelToe(MaakRegelFW());
    DataFV.VoegRegelToe(MaakRegelFV());
    return c;
}

std::string TCorrection::CorrectedFileFW() const { return DataFileFW(DataPath, SchoonNaam(Key) + "_gecorrigeerd"); }
std::string TCorrection::CorrectedFileFV() const { return DataFileFV(DataPath, SchoonNaam(Key) + "_gecorrigeerd"); }

TCorrection::TSave TCorrection::Opslaan()
{
    VervangRegels();
    TSave s;
    // An empty code writes nothing and reports the FW file as failed. Otherwise FW is written
    // first, and a failure stops before FV, so ok is true only when both files are saved.
    if (CodeEmpty(P.code)) {
        s.failedFile = CorrectedFileFW();
        return s;
    }
    for (const auto &[name, lines] : {std::pair{CorrectedFileFW(), &DataFW.Lines},
                                      std::pair{CorrectedFileFV(), &DataFV.Lines}}) {
        if (SaveLines(name, *lines) != plat::TWriteResult::Ok) {
            s.failedFile = name;
            return s;
        }
    }
    s.ok = true;
    return s;
}

} // namespace adm
