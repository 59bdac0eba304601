// The correction of a stored administration without its window: the key of
// a report, loading the two data files, the item lists, the corrected
// records and files, and the checks before confirming.
//
// The T-scores in the corrected records come from norms_reference.py (the
// report variant, 104 months = band 3):
//   deletion "30/1*10 50/0*2" 44, "30/0 30/1*9 50/0*2" 43;
//   substitution "150/1*10 200/0*2" 49, "150/0 150/1*9 200/0*2" 48.
#include "administration/Correction.h"

#include "platform/core/Dates.h"
#include "tests/platform/core/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace adm;

namespace {

// The particulars before the subtest fields, with % where the subtest's tag goes; the fields hold
// the code, sex, birth date, test date, school, group and test leader.
const std::string kHead = "Jan;%;meisje;15;06;2015;05;03;2024;De Eik;5;Piet;";

// Replaces the one %, so Head("FWR") gives the head of a deletion record and Head("FVR") that of a
// substitution record.
std::string Head(const std::string &tag)
{
    std::string h = kHead;
    h.replace(h.find('%'), 1, tag);
    return h;
}

// Concatenates n copies; n of 0 or less gives an empty string.
std::string Repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Complete records as the particulars window stores them (its own T-score).
const std::string kExamples = ";20;1;20;1;20;1";
// Twelve item pairs of value and score: ten right, then two wrong.
const std::string kFWItems = Repeat(";30;1", 10) + Repeat(";50;0", 2);
const std::string kFVItems = Repeat(";150;1", 10) + Repeat(";200;0", 2);
// The last entry reached (15, after three examples and twelve items), the state, the pairs, and a
// stored T-score of 46, which the corrected record replaces with the recomputed 44.
std::string FWComplete(int state) { return Head("FWR") + "15;" + std::to_string(state) + kExamples + kFWItems + ";46"; }
// Substitution has no examples, so its last entry is 12. Its stored T-score of 50 becomes 49 when
// recomputed.
std::string FVComplete(int state) { return Head("FVR") + "12;" + std::to_string(state) + kFVItems + ";50"; }
// Not yet started: the one empty pair of entry 1.
std::string FWUntouched(int state) { return Head("FWR") + ";" + std::to_string(state) + ";;"; }
std::string FVUntouched(int state) { return Head("FVR") + ";" + std::to_string(state) + ";;"; }

// A fixed today, years after the test date, so the expected age of 104 months can only come from
// the test date.
const plat::TDateTime kToday = plat::EncodeDate(2026, 12, 10);

// Each test gets its own temporary folder, named after the test and the process, with a Data
// subfolder. The folder is removed after the test.
class Correction : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("zibor-corr-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "Data");
        // The correction appends Data, a backslash and the file name to DataPath, as the last
        // test's expected path shows.
        c.DataPath = dir_.string() + "\\";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // An empty content leaves that file unwritten, which is how the tests make a file missing.
    void Store(const std::string &base, const std::string &fw, const std::string &fv)
    {
        if (!fw.empty())
            coretest::WriteBytes(dir_ / "Data" / (base + "_FW.wda"), fw);
        if (!fv.empty())
            coretest::WriteBytes(dir_ / "Data" / (base + "_FV.vda"), fv);
    }
    // One earlier administration of someone else above the child's record.
    void StoreChild(const std::string &fw, const std::string &fv)
    {
        // Each file holds two CRLF-ended lines, another child's earlier record first. Loading must
        // therefore take the last line.
        Store("Jan_05-03-2024", "Kees;FWR;jongen;;;;05;03;2024;;;;;1\r\n" + fw + "\r\n",
              "Kees;FVR;jongen;;;;05;03;2024;;;;;1\r\n" + fv + "\r\n");
    }
    std::string Read(const std::string &name) { return coretest::ReadBytes(dir_ / "Data" / name); }

    TCorrection c;
    fs::path dir_;
};

// The key is the file name without folder or .zrp, with " - " turned into "_". A slash and a
// backslash both end the folder part, even when mixed and with blanks in the folder names. Names
// without " - " give the results in the last rows, such as "_Jan" for "Jan.zrp".
TEST(CorrectionKey, FromTheReportFileName)
{
    const struct {
        const char *name, *key;
    } rows[] = {
        {"C:\\rapporten\\Jan - 05-03-2024.zrp", "Jan_05-03-2024"},
        {"/home/tl/rapporten/Jan - 05-03-2024.zrp", "Jan_05-03-2024"},
        {"C:\\rapporten\\Jan - 05-03-2024_gecorrigeerd.zrp", "Jan_05-03-2024_gecorrigeerd"},
        {"C:\\mijn rapporten\\oud - 2\\Jan - 05-03-2024.zrp", "Jan_05-03-2024"},
        {"/data/mijn rapporten\\Jan - 05-03-2024.zrp", "Jan_05-03-2024"},
        {"Jan.zrp", "_Jan"},
        {"a b.zrp", "_b"},
        {" x.zrp", "_x"},
        {"Jan#2 - 05-03-2024.zrp", "Jan#2_05-03-2024"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReportKey(row.name), row.key);
    }
    // Leading zeros go from day and month only when the key ends in the date. A suffix after the
    // date leaves the key as it is.
    EXPECT_EQ(UnpaddedKey("Jan#2_05-03-2024"), "Jan#2_5-3-2024");
    EXPECT_EQ(UnpaddedKey("Jan_15-10-2024"), "Jan_15-10-2024");
    EXPECT_EQ(UnpaddedKey("Jan_05-03-2024_gecorrigeerd"), "Jan_05-03-2024_gecorrigeerd");
}

// School and test leader after a change: kept, cut after the twelfth
// character, or back to the loaded longer text. "keeps" rows stand as typed.
TEST(CorrectionText, TwelveCharactersForTypedAndPastedTextsWhileALoadedLongerTextStaysWhole)
{
    const std::string e = "\xC3\xA9"; // é: two bytes, one character
    const std::string loaded = "Basisschool De Eik 2";
    // caret is where the change left it. limited and limitedCaret are checked only when kept is
    // false.
    const struct {
        const char *what;
        std::string before, text;
        int caret;
        bool kept;
        std::string limited;
        int limitedCaret;
    } rows[] = {
        {"under twelve", "Piet", "Piet1", 5, true, "", 0},
        {"twelve exactly", "Piet1234567", "Piet12345678", 12, true, "", 0},
        {"empty", "Piet", "", 0, true, "", 0},
        {"typed past twelve", "Piet12345678", "Piet123456789", 13, false, "Piet12345678", 12},
        {"typed inside a full field: the end goes", "Piet12345678", "PiXet12345678", 3, false, "PiXet1234567", 12},
        {"pasted into an empty field", "", "Mariekevan Dam", 14, false, "Mariekevan D", 12},
        {"twelve with é is not cut for its thirteen bytes", "Caf" + e + " De Eik", "Caf" + e + " De Eik1", 12, true, "", 0},
        {"é counts once when cutting", "Caf" + e + " De Eik1", "Caf" + e + " De Eik12", 13, false,
         "Caf" + e + " De Eik1", 12},
        {"twelve é", e + e + e + e + e + e + e + e + e + e + e, e + e + e + e + e + e + e + e + e + e + e + e, 12, true,
         "", 0},
        {"thirteen é", "", e + e + e + e + e + e + e + e + e + e + e + e + e, 13, false,
         e + e + e + e + e + e + e + e + e + e + e + e, 12},
        {"blanks count and stay, also at the end", "De Eik     ", "De Eik      ", 12, true, "", 0},
        {"blanks past twelve go like any character", "De Eik      ", "De Eik       x", 14, false, "De Eik      ", 12},
        {"leading blanks count", "", "   De Eik 2 B", 13, false, "   De Eik 2 ", 12},
        {"a blank typed at the end of a full field goes", "De Eik 2 abc", "De Eik 2 abc ", 13, false, "De Eik 2 abc",
         12},
        {"a loaded longer text may be shortened", loaded, "Basisschool De Eik ", 19, true, "", 0},
        {"or edited at the same length", loaded, "Basisschool De Eik 3", 20, true, "", 0},
        {"but takes no more", loaded, "BasXisschool De Eik 2", 4, false, loaded, 3},
        {"a paste into it goes too, the caret where it began", loaded, "Basisschool abc De Eik 2", 15, false, loaded,
         11},
        {"the caret stays inside the text", loaded, "abcBasisschool De Eik 2", 1, false, loaded, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // No value means the change stands; a value is the text to put back and the caret to set.
        const std::optional<TLimitedText> limited = LimitCorrText(row.before, row.text, row.caret);
        ASSERT_EQ(!limited, row.kept);
        if (limited) {
            EXPECT_EQ(limited->Text, row.limited);
            EXPECT_EQ(limited->Caret, row.limitedCaret);
        }
    }
}

// The loaded entry is the stored last entry plus one. Stored 15 gives 16, 12 gives 13, "vb2"
// (example 2) gives 3, and an empty one gives 1. An untouched subtest has all twelve lists
// disabled.
TEST_F(Correction, LoadingTheLastRecordOfEachFile)
{
    struct Row {
        const char *name;
        std::string fw, fv;
        int state;
        int entryFW, entryFV;
        int fwEnabled, fvEnabled; // lists enabled
    };
    // States 5 and 6 become 7 when both subtests are complete. A substitution stopped after five
    // items keeps state 6, with entry 6 and five lists enabled.
    const Row rows[] = {
        {"complete", FWComplete(7), FVComplete(7), 7, 16, 13, 12, 12},
        {"substitution only", FWUntouched(3), FVComplete(3), 3, 1, 13, 0, 12},
        {"deletion only", FWComplete(4), FVUntouched(4), 4, 16, 1, 12, 0},
        {"stopped at example 2", Head("FWR") + "vb2;4;20;1;20;0", FVUntouched(4), 4, 3, 1, 0, 0},
        {"state 6 with the substitution complete counts as finished", FWComplete(6), FVComplete(6), 7, 16, 13,
         12, 12},
        {"state 5 with the deletion complete counts as finished", FWComplete(5), FVComplete(5), 7, 16, 13, 12,
         12},
        {"state 6 with the substitution under way stays", FWComplete(6),
         Head("FVR") + "5;6" + Repeat(";150;1", 5), 6, 16, 6, 12, 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StoreChild(row.fw, row.fv);
        const auto r = c.LaadData("Jan_05-03-2024");
        ASSERT_EQ(r.result, TCorrection::TLoadResult::Ok) << r.message;
        EXPECT_TRUE(c.Loaded());
        EXPECT_EQ(c.State, row.state);
        EXPECT_EQ(c.EntryFW, row.entryFW);
        EXPECT_EQ(c.EntryFV, row.entryFV);
        EXPECT_EQ(c.P.code, "Jan");
        EXPECT_EQ(c.P.sex, 0);
        EXPECT_EQ(c.P.school, "De Eik");
        // Both lines stay after loading; only a passed check cuts each list to the child's one
        // record.
        EXPECT_EQ(c.DataFW.Lines.Count(), 2);
        int fw = 0, fv = 0;
        for (int k = 0; k < 12; ++k) {
            fw += c.ItemsFW[k].enabled;
            fv += c.ItemsFV[k].enabled;
            // A disabled list shows no choice, which is index -1.
            if (!c.ItemsFW[k].enabled) {
                EXPECT_EQ(c.ItemsFW[k].index, -1);
            }
        }
        EXPECT_EQ(fw, row.fwEnabled);
        EXPECT_EQ(fv, row.fvEnabled);
    }
    // The lists show the scores: "F" 0, "G" 1.
    StoreChild(FWComplete(7), FVComplete(7));
    c.LaadData("Jan_05-03-2024");
    // Index is the item's score, so a right first item shows 1 and a wrong last item shows 0.
    EXPECT_EQ(c.ItemsFW[0].index, 1);
    EXPECT_EQ(c.ItemsFW[11].index, 0);
    EXPECT_EQ(c.ItemsFV[11].index, 0);
}

// Each row damages one file and expects the message that names that subtest. A refused load clears
// the particulars and both data lists, so nothing is left to confirm.
TEST_F(Correction, DamagedOrMissingFilesAreRefusedAndLeaveNothingToConfirm)
{
    const struct {
        const char *name;
        std::string fw, fv;
        const char *message;
    } rows[] = {
        {"bad tag", Head("XX") + "15;7" + kExamples + kFWItems, FVComplete(7),
         "Data foutief of niet van FoneemWeglating!"},
        {"substitution record in the deletion file", FVComplete(7), FVComplete(7),
         "Data foutief of niet van FoneemWeglating!"},
        {"state no number", FWComplete(7), Head("FVR") + "12;x" + kFVItems,
         "Data foutief of niet van FoneemVerwisseling!"},
        {"more than 50 fields", FWComplete(7) + Repeat(";", 10), FVComplete(7),
         "Data foutief of niet van FoneemWeglating!"},
        {"score 2", Head("FWR") + "15;7" + kExamples + ";30;2" + Repeat(";30;1", 11), FVComplete(7),
         "Data foutief of niet van FoneemWeglating!"},
        {"score -1", FWComplete(7), Head("FVR") + "12;7;150;-1" + Repeat(";150;1", 11),
         "Data foutief of niet van FoneemVerwisseling!"},
        {"last entry beyond the last item", FWComplete(7), Head("FVR") + "13;7" + kFVItems,
         "Data foutief of niet van FoneemVerwisseling!"},
        {"empty last line", FWComplete(7) + "\r\n", FVComplete(7), "Data foutief of niet van FoneemWeglating!"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StoreChild(row.fw, row.fv);
        const auto r = c.LaadData("Jan_05-03-2024");
        EXPECT_EQ(r.result, TCorrection::TLoadResult::Damaged);
        EXPECT_EQ(r.message, row.message);
        EXPECT_FALSE(c.Loaded());
        EXPECT_EQ(c.P.code, "");
        EXPECT_EQ(c.DataFW.Lines.Count(), 0);
        EXPECT_EQ(c.DataFV.Row(0), "");
    }
    // The missing file is named in the message. With only the deletion file present, the
    // substitution file is still missing, and the load still fails.
    const auto r = c.LaadData("Piet_05-03-2024");
    EXPECT_EQ(r.result, TCorrection::TLoadResult::Missing);
    EXPECT_NE(r.message.find("Piet_05-03-2024_FW.wda"), std::string::npos) << r.message;
    EXPECT_FALSE(c.Loaded());
    Store("Piet_05-03-2024", FWComplete(7), "");
    EXPECT_EQ(c.LaadData("Piet_05-03-2024").result, TCorrection::TLoadResult::Missing);
}

// A key from a report name with a padded date finds data stored under the unpadded date.
TEST_F(Correction, RenumberedAdministrationFoundUnderItsUnpaddedDate)
{
    Store("Jan#2_5-3-2024", FWComplete(7), FVComplete(7));
    const auto r = c.LaadData(ReportKey("Jan#2 - 05-03-2024.zrp"));
    ASSERT_EQ(r.result, TCorrection::TLoadResult::Ok) << r.message;
    EXPECT_EQ(c.State, 7);
}

TEST_F(Correction, ListsOfItemsNotAdministeredStayEmptyAcrossCorrections)
{
    StoreChild(FWComplete(7), FVComplete(7));
    c.LaadData("Jan_05-03-2024");
    c.SetItem(TSubtest::FW, 1, 0);
    // Deletion item 1 is row 3 of its grid, after the three example rows; the grid's column 2
    // holds the score.
    EXPECT_EQ(c.SGRscoreFW.Cells(2, 3), "0");

    // The next child took the substitution only.
    StoreChild(FWUntouched(3), FVComplete(3));
    c.LaadData("Jan_05-03-2024");
    for (int k = 0; k < 12; ++k) {
        EXPECT_FALSE(c.ItemsFW[k].enabled);
        EXPECT_EQ(c.ItemsFW[k].index, -1);
    }
    c.SetItem(TSubtest::FV, 1, 0);
    c.SetItem(TSubtest::FW, 1, 1); // a disabled list takes no choice
    // All fifteen deletion rows stay empty, examples included.
    for (int r = 0; r < 15; ++r)
        EXPECT_EQ(c.SGRscoreFW.Cells(2, r), "") << r;
    // Substitution item 1 is row 0, since that subtest has no examples.
    EXPECT_EQ(c.SGRscoreFV.Cells(2, 0), "0");
    EXPECT_EQ(c.SGRscoreFV.Cells(2, 1), "1");

    // Clearing enables every list again, with no choice made.
    c.WisGegevens();
    for (const auto *items : {&c.ItemsFW, &c.ItemsFV})
        for (const auto &l : *items)
            EXPECT_TRUE(l.enabled && l.index == -1);
}

// Each row loads, changes, checks and stores. The corrected files take the _gecorrigeerd suffix
// and hold only the child's record, with the pairs reached and the recomputed T-score; the
// original files must stay byte for byte as they were.
TEST_F(Correction, CorrectedRecordsHoldThePairsReachedAndTheReportTScore)
{
    struct Row {
        const char *name;
        std::string fw, fv;
        std::function<void(TCorrection &)> change;
        std::string expectFW, expectFV;
    };
    // The first item pair after the examples now scores 0, which recomputes to 43.
    const std::string fwFirstWrong = kExamples + ";30;0" + Repeat(";30;1", 9) + Repeat(";50;0", 2);
    const std::string fvFirstWrong = ";150;0" + Repeat(";150;1", 9) + Repeat(";200;0", 2);
    const Row rows[] = {
        {"finished, scores as stored", FWComplete(7), FVComplete(7), [](TCorrection &) {},
         Head("FWR") + "15;7" + kExamples + kFWItems + ";44", Head("FVR") + "12;7" + kFVItems + ";49"},
        {"finished, deletion item 1 wrong", FWComplete(7), FVComplete(7),
         [](TCorrection &c) { c.SetItem(TSubtest::FW, 1, 0); }, Head("FWR") + "15;7" + fwFirstWrong + ";43",
         Head("FVR") + "12;7" + kFVItems + ";49"},
        {"substitution only, its item 1 wrong", FWUntouched(3), FVComplete(3),
         [](TCorrection &c) { c.SetItem(TSubtest::FV, 1, 0); }, Head("FWR") + ";3",
         Head("FVR") + "12;3" + fvFirstWrong + ";48"},
        {"deletion only, item 1 wrong, school changed", FWComplete(4), FVUntouched(4),
         [](TCorrection &c) {
             c.SetItem(TSubtest::FW, 1, 0);
             // The changed school reaches both corrected records, even that of the untouched
             // substitution, which is written as its head and state only.
             c.P.school = "De Linde";
         },
         "Jan;FWR;meisje;15;06;2015;05;03;2024;De Linde;5;Piet;15;4" + fwFirstWrong + ";43",
         "Jan;FVR;meisje;15;06;2015;05;03;2024;De Linde;5;Piet;;4"},
        {"stopped at example 2: two pairs back", Head("FWR") + "vb2;4;20;1;20;0", FVUntouched(4),
         [](TCorrection &) {}, Head("FWR") + "2;4;20;1;20;0;0", Head("FVR") + ";4"},
        {"form B keeps its tag", Head("FWR-B") + "15;7" + kExamples + kFWItems, Head("FVB") + "12;7" + kFVItems,
         [](TCorrection &) {}, Head("FWR-B") + "15;7" + kExamples + kFWItems + ";44",
         Head("FVR-B") + "12;7" + kFVItems + ";49"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StoreChild(row.fw, row.fv);
        const std::string fwBefore = Read("Jan_05-03-2024_FW.wda"), fvBefore = Read("Jan_05-03-2024_FV.vda");
        ASSERT_EQ(c.LaadData("Jan_05-03-2024").result, TCorrection::TLoadResult::Ok);
        row.change(c);
        // The check must pass before Opslaan; it sets the age and the key the store uses.
        ASSERT_TRUE(c.CheckEdits(kToday).ok());
        EXPECT_EQ(c.AgeInMonths, 104); // to the test date, not to today
        EXPECT_EQ(c.Key, "Jan_05-03-2024");
        const auto s = c.Opslaan();
        ASSERT_TRUE(s.ok) << s.failedFile;
        EXPECT_EQ(Read("Jan_05-03-2024_gecorrigeerd_FW.wda"), row.expectFW + "\r\n");
        EXPECT_EQ(Read("Jan_05-03-2024_gecorrigeerd_FV.vda"), row.expectFV + "\r\n");
        EXPECT_EQ(Read("Jan_05-03-2024_FW.wda"), fwBefore);
        EXPECT_EQ(Read("Jan_05-03-2024_FV.vda"), fvBefore);
    }
}

TEST_F(Correction, AChangedCodeNamesTheFilesAndFindsItsLine)
{
    StoreChild(FWComplete(7), FVComplete(7));
    const std::string fwBefore = Read("Jan_05-03-2024_FW.wda"), fvBefore = Read("Jan_05-03-2024_FV.vda");
    c.LaadData("Jan_05-03-2024");
    c.P.code = "Janneke";
    ASSERT_TRUE(c.CheckEdits(kToday).ok());
    EXPECT_EQ(c.Key, "Janneke_05-03-2024");
    EXPECT_EQ(c.ZoekRegel(), 1);
    c.SetItem(TSubtest::FV, 1, 0); // after the check: the store rebuilds the line
    ASSERT_TRUE(c.Opslaan().ok);
    EXPECT_EQ(Read("Janneke_05-03-2024_gecorrigeerd_FV.vda"),
              "Janneke;FVR;meisje;15;06;2015;05;03;2024;De Eik;5;Piet;12;7;150;0" + Repeat(";150;1", 9) +
                  Repeat(";200;0", 2) + ";48\r\n");
    EXPECT_EQ(Read("Jan_05-03-2024_FW.wda"), fwBefore);
    EXPECT_EQ(Read("Jan_05-03-2024_FV.vda"), fvBefore);
}

TEST_F(Correction, ChecksBeforeConfirming)
{
    struct Row {
        const char *name;
        std::function<void(TParticulars &)> change;
        const char *message; // nullptr: passes
        TFocus focus;
    };
    // Sex and date failures share one message. Focus goes to the month only for month 13; every
    // other such failure focuses the day.
    const Row rows[] = {
        {"as loaded", [](TParticulars &) {}, nullptr, TFocus::Keep},
        {"no form needed", [](TParticulars &p) { p.form = -1; }, nullptr, TFocus::Keep},
        {"born in the test year: no n.v.t. check", [](TParticulars &p) { p.gebjaar = "2024"; }, nullptr,
         TFocus::Keep},
        {"empty code", [](TParticulars &p) { p.code.clear(); }, kMsgCorrGeenNaam, TFocus::Keep},
        {"code of blanks only", [](TParticulars &p) { p.code = "  "; }, kMsgCorrGeenNaam, TFocus::Keep},
        {"code leaving the data folder", [](TParticulars &p) { p.code = "..\\x"; }, kMsgCodeTekens,
         TFocus::Ecode},
        {"no sex", [](TParticulars &p) { p.sex = -1; }, kMsgGeboortedatum, TFocus::Egebdag},
        {"31-02-2004", [](TParticulars &p) { p.gebdag = "31", p.gebmnd = "02", p.gebjaar = "2004"; },
         kMsgGeboortedatum, TFocus::Egebdag},
        {"month 13", [](TParticulars &p) { p.gebmnd = "13"; }, kMsgGeboortedatum, TFocus::Egebmnd},
        {"one-digit day", [](TParticulars &p) { p.gebdag = "5"; }, kMsgGeboortedatum, TFocus::Egebdag},
        {"test date that is none", [](TParticulars &p) { p.afndag = "30", p.afnmnd = "02"; }, kMsgGeboortedatum,
         TFocus::Egebdag},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StoreChild(FWComplete(7), FVComplete(7));
        c.LaadData("Jan_05-03-2024");
        row.change(c.P);
        const auto check = c.CheckEdits(kToday);
        EXPECT_EQ(check.message, row.message ? row.message : "");
        EXPECT_EQ(check.focus, row.focus);
        EXPECT_EQ(c.Valid, row.message == nullptr);
        // A refused check leaves the loaded lists; a passed one keeps one
        // record in each.
        EXPECT_EQ(c.DataFW.Lines.Count(), row.message ? 2 : 1);
    }
    // 29-02-2004 to 28-02-2012 is 7 years and 11 months.
    StoreChild(FWComplete(7), FVComplete(7));
    c.LaadData("Jan_05-03-2024");
    c.P.gebdag = "29", c.P.gebmnd = "02", c.P.gebjaar = "2004";
    c.P.afndag = "28", c.P.afnmnd = "02", c.P.afnjaar = "2012";
    ASSERT_TRUE(c.CheckEdits(kToday).ok());
    // AgeText is years and months separated by a semicolon.
    EXPECT_EQ(c.AgeText, "7;11");
}

TEST_F(Correction, CodeFilterRefusesTheBlank)
{
    for (char32_t key : {U' ', U'é', U';', U'/', U'.', U'ğ'})
        EXPECT_EQ(static_cast<int>(KeyTaken(TFieldKind::CodeNoBlank, key)), 0) << static_cast<int>(key);
    for (char32_t key : {U'a', U'Z', U'0', U'#', U'(', U')', U'-', U'_', char32_t(kBackspace)})
        EXPECT_EQ(KeyTaken(TFieldKind::CodeNoBlank, key), key) << static_cast<int>(key);
    bool dropped = false;
    EXPECT_EQ(FilterText(TFieldKind::CodeNoBlank, "Jan de Vr;éé", &dropped), "JandeVr");
    EXPECT_TRUE(dropped);
    EXPECT_EQ(KeyMessage(TFieldKind::CodeNoBlank), std::string(kMsgCodeTekens));
    // The particulars window's code keeps the blank.
    EXPECT_EQ(KeyTaken(TFieldKind::Code, U' '), U' ');
}

TEST_F(Correction, NoDataFolderNamesTheFile)
{
    StoreChild(FWComplete(7), FVComplete(7));
    c.LaadData("Jan_05-03-2024");
    ASSERT_TRUE(c.CheckEdits(kToday).ok());
    c.DataPath = (dir_ / "gone").string() + "\\";
    const auto s = c.Opslaan();
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.failedFile, c.DataPath + "\\Data\\Jan_05-03-2024_gecorrigeerd_FW.wda");
}

} // namespace
