// The particulars without a window: start checks, filters, names, states.
#include "administration/Particulars.h"

#include "platform/core/Dates.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace adm;

// Builds particulars that pass every start check on kToday. Each table row changes only one or two
// of its fields, so the expected message comes from that change alone.
TParticulars Valid()
{
    TParticulars p;
    p.code = "Jan";
    p.sex = 0;
    p.gebdag = "15";
    p.gebmnd = "06";
    p.gebjaar = "2015";
    p.afndag = "10";
    p.afnmnd = "03";
    p.afnjaar = "2024";
    p.form = 0;
    return p;
}

// The fixed test day. With Valid()'s birth date of 15-06-2015, the age on this day is 104 whole
// months. June 2015 to February 2024 is 104 months, and the 15th of March is not yet reached, so
// the text is "8;8".
const plat::TDateTime kToday = plat::EncodeDate(2024, 3, 10);

TEST(Particulars, StartChecksInOrderWithMessageAndFocus)
{
    // Holds one case: the change made to Valid(), and the message and focus CheckStart must give
    // for it. A null message means the start passes.
    struct Row {
        const char *name;
        std::function<void(TParticulars &)> change;
        const char *message; // nullptr: the start passes
        TFocus focus;
    };
    // Rows that break two fields at once fix the order of the checks, because the first failing
    // check gives the message. A birth date fails with the day's focus unless the month itself is
    // bad. A bad year, or a child born within a year of the test day, also points to the day.
    const Row rows[] = {
        {"valid", [](TParticulars &) {}, nullptr, TFocus::Keep},
        {"no code", [](TParticulars &p) { p.code.clear(); }, kMsgGeenNaam, TFocus::Keep},
        {"no code comes before no sex", [](TParticulars &p) { p.code.clear(), p.sex = -1; }, kMsgGeenNaam,
         TFocus::Keep},
        // Nothing left of it in a file name: no code at all.
        {"code of blanks only", [](TParticulars &p) { p.code = "   "; }, kMsgGeenNaam, TFocus::Keep},
        {"code of blanks comes before no sex", [](TParticulars &p) { p.code = " ", p.sex = -1; }, kMsgGeenNaam,
         TFocus::Keep},
        {"blanks around a code", [](TParticulars &p) { p.code = " J an "; }, nullptr, TFocus::Keep},
        {"code with slash", [](TParticulars &p) { p.code = "a/b"; }, kMsgCodeTekens, TFocus::Ecode},
        {"code with backslash", [](TParticulars &p) { p.code = "a\\b"; }, kMsgCodeTekens, TFocus::Ecode},
        {"code with dots", [](TParticulars &p) { p.code = ".."; }, kMsgCodeTekens, TFocus::Ecode},
        {"code with semicolon", [](TParticulars &p) { p.code = "a;b"; }, kMsgCodeTekens, TFocus::Ecode},
        {"no sex", [](TParticulars &p) { p.sex = -1; }, kMsgGeenSekse, TFocus::Keep},
        {"no sex comes before no form", [](TParticulars &p) { p.sex = -1, p.form = -1; }, kMsgGeenSekse,
         TFocus::Keep},
        {"no form", [](TParticulars &p) { p.form = -1; }, kMsgGeenVersie, TFocus::Keep},
        {"day 00", [](TParticulars &p) { p.gebdag = "00"; }, kMsgGeboortedatum, TFocus::Egebdag},
        {"31 February", [](TParticulars &p) { p.gebdag = "31", p.gebmnd = "02"; }, kMsgGeboortedatum,
         TFocus::Egebdag},
        {"day 32", [](TParticulars &p) { p.gebdag = "32"; }, kMsgGeboortedatum, TFocus::Egebdag},
        {"one-digit day", [](TParticulars &p) { p.gebdag = "5"; }, kMsgGeboortedatum, TFocus::Egebdag},
        {"month 13", [](TParticulars &p) { p.gebmnd = "13"; }, kMsgGeboortedatum, TFocus::Egebmnd},
        {"one-digit month", [](TParticulars &p) { p.gebmnd = "6"; }, kMsgGeboortedatum, TFocus::Egebmnd},
        {"empty month", [](TParticulars &p) { p.gebmnd.clear(); }, kMsgGeboortedatum, TFocus::Egebmnd},
        {"three-digit year", [](TParticulars &p) { p.gebjaar = "201"; }, kMsgGeboortedatum, TFocus::Egebdag},
        {"non-digits in the year", [](TParticulars &p) { p.gebjaar = "20a5"; }, kMsgGeboortedatum,
         TFocus::Egebdag},
        {"non-digits in the day", [](TParticulars &p) { p.gebdag = "1a"; }, kMsgGeboortedatum,
         TFocus::Egebdag},
        {"born a year before the test", [](TParticulars &p) { p.gebjaar = "2023"; }, kMsgGeboortedatum,
         TFocus::Egebdag},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TParticulars p = Valid();
        row.change(p);
        // The day is passed in rather than read from the clock, so each row gives the same result
        // on any date.
        const TStartCheck c = CheckStart(p, kToday);
        // A row without a message expects an empty string. The next check ties ok() to that empty
        // message.
        EXPECT_EQ(c.message, row.message ? row.message : "");
        EXPECT_EQ(c.focus, row.focus);
        EXPECT_EQ(c.ok(), row.message == nullptr);
    }
}

TEST(Particulars, BirthCheckAgeAndNotApplicable)
{
    TParticulars p = Valid();
    // MayContinue reports completeness, validity, not-applicable and the age, all from the same
    // particulars and day as CheckStart.
    TBirthCheck c = MayContinue(p, kToday);
    EXPECT_TRUE(c.valid);
    EXPECT_EQ(c.ageInMonths, 104);
    EXPECT_EQ(c.ageText, "8;8");
    // A code of blanks is no code: the particulars are not complete.
    p.code = "  ";
    c = MayContinue(p, kToday);
    EXPECT_FALSE(c.complete);
    EXPECT_FALSE(c.valid);
    p = Valid();

    // The eighth birthday on the test day.
    p.gebdag = "10", p.gebmnd = "03", p.gebjaar = "2016";
    // The test day is the eighth birthday itself: exactly 96 months, text "8;0". A day equal to
    // the birth day counts as reached.
    c = MayContinue(p, kToday);
    EXPECT_EQ(c.ageInMonths, 96);
    EXPECT_EQ(c.ageText, "8;0");

    // A year too late once the birth fields are complete.
    p.gebjaar = "2023";
    // The birth fields are complete, but the child is under a year old on the test day, so the
    // result is marked not applicable and not valid.
    c = MayContinue(p, kToday);
    EXPECT_TRUE(c.notApplicable);
    EXPECT_FALSE(c.valid);
    // Not yet complete: no message due.
    p.gebjaar = "202";
    // A three-digit year leaves the birth fields incomplete. No not-applicable flag is raised
    // until the year is whole.
    c = MayContinue(p, kToday);
    EXPECT_FALSE(c.notApplicable);
    EXPECT_FALSE(c.complete);
}

TEST(Particulars, KeysTypedAndTextPasted)
{
    // taken: what the field gets for the key, 0 when it refuses it.
    struct KeyRow {
        TFieldKind kind;
        char32_t key;
        char32_t taken;
    };
    const KeyRow keys[] = {
        {TFieldKind::Code, U'a', U'a'},   {TFieldKind::Code, U'Z', U'Z'},   {TFieldKind::Code, U' ', U' '},
        {TFieldKind::Code, U'#', U'#'},   {TFieldKind::Code, U'_', U'_'},   {TFieldKind::Code, kBackspace, kBackspace},
        {TFieldKind::Code, U'\u00e9', 0}, {TFieldKind::Code, U';', 0}, {TFieldKind::Code, U'/', 0},
        {TFieldKind::Code, U'.', 0},  {TFieldKind::Code, U'\\', 0},
        {TFieldKind::Code, U'ğ', 0}, // the code keeps to ASCII letters: no fit
        {TFieldKind::Digits, U'7', U'7'}, {TFieldKind::Digits, kBackspace, kBackspace},
        {TFieldKind::Digits, U'\u00e9', 0}, {TFieldKind::Digits, U';', 0},
        {TFieldKind::Digits, U'/', 0}, {TFieldKind::Digits, U' ', 0}, {TFieldKind::Digits, U'ğ', 0},
        {TFieldKind::Text, U'\u00e9', U'\u00e9'}, {TFieldKind::Text, U'/', U'/'},
        {TFieldKind::Text, U'\u20ac', U'\u20ac'},
        {TFieldKind::Text, kBackspace, kBackspace}, {TFieldKind::Text, U';', 0}, {TFieldKind::Text, U'\t', 0},
        // Letters the data files' code page lacks come as its nearest ones.
        {TFieldKind::Text, U'ł', U'l'}, {TFieldKind::Text, U'ğ', U'g'}, {TFieldKind::Text, U'İ', U'I'},
        // Characters without a letter there, and controls it does hold.
        {TFieldKind::Text, U'\u4e2d', 0}, {TFieldKind::Text, U'\U0001F600', 0},
        {TFieldKind::Text, U'\u0081', 0}, {TFieldKind::Text, U'\u0085', 0},
    };
    for (const KeyRow &k : keys) {
        // Traces the key as a number, and the comparison is made on ints, so a failure shows code
        // points rather than raw characters.
        SCOPED_TRACE(static_cast<int>(k.key));
        EXPECT_EQ(static_cast<int>(KeyTaken(k.kind, k.key)), static_cast<int>(k.taken));
    }
    // Each refused key shows the message for its field kind.
    EXPECT_STREQ(KeyMessage(TFieldKind::Code), kMsgCodeTekens);
    EXPECT_STREQ(KeyMessage(TFieldKind::Digits), kMsgCijfers);

    struct PasteRow {
        TFieldKind kind;
        const char *pasted;
        const char *kept;
    };
    const PasteRow pastes[] = {
        {TFieldKind::Code, "Jan de Vries", "Jan de Vries"},
        {TFieldKind::Code, "Jan;\xC3\xA9/../x", "Janx"},
        {TFieldKind::Digits, "1a2", "12"},
        {TFieldKind::Digits, "\xC3\xA9;/", ""},
        {TFieldKind::Text, "De \xC3\x89ik;\r\nZ/W", "De \xC3\x89ikZ/W"},
        {TFieldKind::Text, "a\xC5\x82" "b", "alb"},
        {TFieldKind::Text, "broken \xC3", "broken "},
        // A name keeps its letters, in the code page or fitted to it; what
        // has no letter there goes.
        {TFieldKind::Text, "Çağla Öztürk", "Çagla Öztürk"},
        {TFieldKind::Text, "Łukasz Wiśniewski 中😀", "Lukasz Wisniewski "},
        {TFieldKind::Text, "g\xCC\x86" "e\xCC\x81", "ge"}, // letters typed with combining marks
        {TFieldKind::Code, "Çağla", "ala"},
    };
    // Pasting runs the same per-character rules over a whole UTF-8 string. For example, "1a2" in a
    // Digits field keeps "12", and a lead byte cut off at the end ("broken \xC3") is dropped.
    for (const PasteRow &row : pastes) {
        SCOPED_TRACE(row.pasted);
        bool changed = false;
        EXPECT_EQ(FilterText(row.kind, row.pasted, &changed), row.kept);
        // changed must be set exactly when the kept text differs from what was pasted. So "Jan de
        // Vries" in a Code field leaves it false.
        EXPECT_EQ(changed, std::string(row.pasted) != row.kept);
    }
}

TEST(Particulars, NamesAndPadding)
{
    // The explicit length 11 keeps the embedded NUL in the string. Blanks, tab, CR, LF and the NUL
    // all go.
    EXPECT_EQ(SchoonNaam(std::string("A b\tc\r\nd\0e", 11)), "Abcde");
    // The code loses its blank, and the date parts follow an underscore as given, joined by dashes
    // and not padded.
    EXPECT_EQ(BaseName("Jan #2", "5", "3", "2024"), "Jan#2_5-3-2024");
    // Pads on the left up to the width and never shortens: "2024" stays whole at width 2.
    EXPECT_EQ(VulLinks("5", '0', 2), "05");
    EXPECT_EQ(VulLinks("2024", '0', 2), "2024");
    // The number replaces the previous one only when the file had one.
    EXPECT_EQ(RenumberedCode("Jan", 0, 2), "Jan #2");
    EXPECT_EQ(RenumberedCode("Jan #2", 2, 3), "Jan #3");
    // The previous number is 0 here, so the "#2" already in the code is left alone and a second
    // one is appended.
    EXPECT_EQ(RenumberedCode("Jan #2", 0, 2), "Jan #2 #2");
    EXPECT_TRUE(CodeLeavesFolder("../x"));
    EXPECT_FALSE(CodeLeavesFolder("Jan #2 (b)"));
}

TEST(Particulars, StatesOnContinueAndResume)
{
    struct Row {
        int state;
        int after;
        TSubtest intro;
        int otherDone;
    };
    // Per these rows, states 3 and 4 move on to 5 and 6 and mark the other subtest done. States 1,
    // 2, 5 and 6 stay as they are.
    const Row rows[] = {
        {1, 1, TSubtest::FV, 0}, {2, 2, TSubtest::FW, 0}, {3, 5, TSubtest::FW, 1},
        {4, 6, TSubtest::FV, 1}, {5, 5, TSubtest::FW, 1}, {6, 6, TSubtest::FV, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.state);
        const TContinueStep s = ContinueStep(r.state);
        EXPECT_EQ(s.state, r.after);
        EXPECT_EQ(s.intro, r.intro);
        EXPECT_EQ(s.otherDone, r.otherDone);
    }

    struct Resumed {
        int state;
        const char *lastFW, *lastFV;
        int result;
    };
    // Per these rows, state 5 becomes 7 only when lastFW is "15", and state 6 becomes 7 only when
    // lastFV is "12". Every other state resumes unchanged, whatever the entries.
    const Resumed resumed[] = {
        {5, "15", "12", 7}, {5, "14", "12", 5}, {6, "15", "12", 7}, {6, "15", "11", 6},
        // The finished subtest's last entry decides nothing.
        {6, "", "12", 7},   {5, "15", "", 7},   {4, "15", "12", 4}, {3, "15", "12", 3},
        {2, "15", "", 2},   {1, "", "12", 1},   {7, "", "", 7},
    };
    for (const Resumed &r : resumed) {
        // The trace joins state and both entries, so a failing row can be told apart from others
        // with the same state.
        SCOPED_TRACE(std::to_string(r.state) + " " + r.lastFW + " " + r.lastFV);
        EXPECT_EQ(ResumedState(r.state, r.lastFW, r.lastFV), r.result);
    }
}

} // namespace
