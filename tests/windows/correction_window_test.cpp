// The correction window on top of the correction: keys typed and text pasted
// into its fields, the item lists, confirming, and what it shows for files
// it cannot use.
#include "windows/CorrectionWindow.h"
#include "windows/MainWindow.h"
#include "platform/core/Dates.h"
#include "tests/windows/ProgramWindows.h"
#include "tests/platform/core/test_files.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace plat;
using zibor::test::TWindowDriver;
namespace fs = std::filesystem;

namespace {

// Joins n copies of s, so Repeat(";20;1", 3) gives ";20;1;20;1;20;1". An n of zero or less gives
// an empty string.
std::string Repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Builds one data record as the window reads it. It holds the code Jan, the tag, fixed person and
// test fields whose test date matches ViewerKey, the school, the leader Piet, the last field and
// the state. The pairs come after these and must bring their own leading semicolon.
std::string Record(const std::string &tag, const std::string &school, const std::string &last, int state,
                   const std::string &pairs)
{
    return "Jan;" + tag + ";meisje;15;06;2015;05;03;2024;" + school + ";5;Piet;" + last + ";" +
           std::to_string(state) + pairs;
}
// Fifteen score pairs, three of 20, ten of 30 and two of 50, followed by the closing field 46. The
// confirm test reads from this layout which pair its first list changes.
const std::string kFWPairs = Repeat(";20;1", 3) + Repeat(";30;1", 10) + Repeat(";50;0", 2) + ";46";
// Twelve pairs, ten of 150 and two of 200, then the closing field 50.
const std::string kFVPairs = Repeat(";150;1", 10) + Repeat(";200;0", 2) + ";50";

// The message each refused code character brings. Tests queue one OK answer with this text for
// each refusal they expect.
const char *kCodeMessage = "Alleen cijfers {0 t/m 9}, letters {aA t/m zZ}";

// Gives every test its own data directory and points the main window's DataPath at it. The
// directory is named after the test and the process id, so neither other tests nor parallel runs
// share files.
class CorrectionWindow : public zibor::test::ProgramWindows {
protected:
    void SetUp() override
    {
        ProgramWindows::SetUp();
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("zibor-corrwin-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // Clears what an earlier run with the same name left behind before the Data folder is
        // made.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "Data");
        // DataPath keeps a trailing backslash, yet the failed-load test expects the shown message
        // to contain no backslash.
        ZIBMAINForm->DataPath = dir_.string() + "\\";
        // A fixed clock makes anything that reads the current date give the same result on each
        // run; the 0.4 adds a time of day.
        drv.Clock().SetNow(EncodeDate(2026, 12, 10) + 0.4);
        // ViewerKey names the files the window loads. Store writes ViewerKey plus _FW.wda and
        // _FV.vda, and a confirmed correction writes the _gecorrigeerd_ variants.
        correct->ViewerKey = "Jan_05-03-2024";
    }
    void TearDown() override
    {
        ProgramWindows::TearDown();
        fs::remove_all(dir_);
    }
    // Overwrites both files with one CRLF-ended record each, so a test can replace a loaded child
    // before the next ShowModal.
    void Store(const std::string &fw, const std::string &fv)
    {
        coretest::WriteBytes(dir_ / "Data" / "Jan_05-03-2024_FW.wda", fw + "\r\n");
        coretest::WriteBytes(dir_ / "Data" / "Jan_05-03-2024_FV.vda", fv + "\r\n");
    }
    // A complete pair of records with state 7 for both; the school can be changed to test the
    // length limits.
    void StoreComplete(const std::string &school = "De Eik")
    {
        Store(Record("FWR", school, "15", 7, kFWPairs), Record("FVR", school, "12", 7, kFVPairs));
    }
    // Sends the text through the clipboard and Ctrl+V, so it is the field's paste path that gets
    // filtered, not the path for single keys.
    void Paste(TEdit &edit, const std::string &text)
    {
        QApplication::clipboard()->setText(QString::fromStdString(text));
        drv.Key(edit, 'V', ssCtrl);
    }
    // The test leader picks an item of a list.
    void Pick(TComboBox &list, int index) { emit static_cast<QComboBox *>(list.Widget())->activated(index); }
    bool Exists(const std::string &name) { return fs::exists(dir_ / "Data" / name); }

    TWindowDriver drv;
    fs::path dir_;
};

TEST_F(CorrectionWindow, KeysTypedAndTextPastedPassTheCorrectionsFilters)
{
    // Twenty characters, eight over the limit of twelve that typing and pasting keep to.
    StoreComplete("Basisschool De Eik 2"); // 20 characters
    drv.Then([&] {
        Tcorrect &w = *correct;
        auto &d = drv.Dialogs();
        EXPECT_EQ(w.Eschool->Text(), "Basisschool De Eik 2") << "a loaded school stays whole";
        EXPECT_EQ(w.Ecode->Text(), "Jan");
        // Typing " é;x" brings three refusals, for the space, the é (two UTF-8 bytes, one
        // character) and the semicolon. The x gets through, giving Janx.
        d.Answer(mrOk, kCodeMessage).Answer(mrOk, kCodeMessage).Answer(mrOk, kCodeMessage);
        drv.Type(*w.Ecode, " \xC3\xA9;x");
        EXPECT_EQ(w.Ecode->Text(), "Janx");
        // A paste brings one message however many characters it drops; from "a b" only the space
        // goes.
        d.Answer(mrOk, kCodeMessage);
        Paste(*w.Ecode, "a b");
        EXPECT_EQ(w.Ecode->Text(), "Janxab");
        // The correction's model follows the field at once, without any confirm.
        EXPECT_EQ(w.Corr.P.code, "Janxab");

        // The birth day takes digits only, so the refused a leaves the loaded 15.
        d.Answer(mrOk, "Alleen de cijfers 0 t/m 9");
        drv.Type(*w.Egebdag, "a");
        EXPECT_EQ(w.Egebdag->Text(), "15");

        // Twelve characters typed or pasted, the thirteenth goes at once.
        w.Etl->SetSelStart(4);
        // With the caret after Piet, eight of the eleven characters fit: Piet plus 12345678 makes
        // twelve, and 9AB are dropped.
        drv.Type(*w.Etl, "123456789AB");
        EXPECT_EQ(w.Etl->Text(), "Piet12345678");
        EXPECT_EQ(w.Corr.P.tl, "Piet12345678");
        // At twelve characters even a single accented letter is refused.
        drv.Type(*w.Etl, "\xC3\xA9");
        EXPECT_EQ(w.Etl->Text(), "Piet12345678");
        w.Etl->SetText("");
        // The semicolon, the records' field separator, is dropped. Of "Mariekevan Dam" only the
        // first twelve characters stay: Mariekevan D.
        Paste(*w.Etl, "Marieke;van Dam");
        EXPECT_EQ(w.Etl->Text(), "Mariekevan D");
        // Letters are fitted to the data files' code page before they are
        // counted: the "ğ" counts as its "g", the emoji not at all.
        w.Etl->SetText("");
        // After fitting, Çagla Öztürk is exactly twelve characters, so had the emoji counted, the
        // closing k would have been cut.
        Paste(*w.Etl, "Çağla Öztür😀k");
        EXPECT_EQ(w.Etl->Text(), "Çagla Öztürk");
        w.Etl->SetText("");
        // Typed key by key, the result is the same; the ! is the thirteenth character.
        drv.Type(*w.Etl, "Çağla Öztürk!");
        EXPECT_EQ(w.Etl->Text(), "Çagla Öztürk");
        EXPECT_EQ(w.Corr.P.tl, "Çagla Öztürk");
        // The loaded long school takes no more, and keeps what it had.
        w.Eschool->SetSelStart(20);
        drv.Type(*w.Eschool, "x");
        EXPECT_EQ(w.Eschool->Text(), "Basisschool De Eik 2");
        // Every queued answer was asked for by the window.
        d.VerifyAllUsed();
        // This step runs inside the loop that ShowModal below runs, and cancelling ends that loop.
        w.SetModalResult(mrCancel);
    });
    correct->ShowModal();
    // No step is left queued, so the checks above really ran.
    EXPECT_EQ(drv.PendingSteps(), 0u);
}

TEST_F(CorrectionWindow, ConfirmingChecksAsksAndHandsOverOnce)
{
    StoreComplete();
    int confirmed = 0;
    // Runs on handover. It checks that Confirmed is already set and that saving works from inside
    // the callback, and the counter proves a single handover.
    correct->OnConfirmed = [&] {
        ++confirmed;
        EXPECT_TRUE(correct->Corr.Confirmed);
        EXPECT_TRUE(correct->Opslaan1Click(nullptr));
    };
    drv.Then([&] {
        Tcorrect &w = *correct;
        auto &d = drv.Dialogs();
        w.Ecode->SetText("");
        d.Answer(mrOk, "Type eerst een proefpersoonnaam");
        // With no code, the click only brings the name message.
        EXPECT_TRUE(drv.Click(w, "CORRbtn"));
        w.Ecode->SetText("Jan");
        // A thirty-first of February is no date, so the click is refused and the day field gets
        // focus.
        w.Egebdag->SetText("31");
        w.Egebmnd->SetText("02");
        w.Egebjaar->SetText("2004");
        d.Answer(mrOk, "Vul een correcte geboortedatum");
        EXPECT_TRUE(drv.Click(w, "CORRbtn"));
        EXPECT_TRUE(w.Egebdag->Focused());
        w.Egebdag->SetText("15");
        w.Egebmnd->SetText("06");
        w.Egebjaar->SetText("2015");

        // Item 1 of the deletion turned wrong, then the question cancelled.
        Pick(*w.FWitemAcc[0], 0);
        // Index 0 marks the first deletion item wrong and shows it red, while the untouched second
        // item stays green.
        EXPECT_EQ(w.FWitemAcc[0]->Font().Color(), clRed);
        EXPECT_EQ(w.FWitemAcc[1]->Font().Color(), clGreen);
        // Cancelling the Doorgaan question hands nothing over, writes no file and keeps the window
        // modal.
        d.Answer(mrCancel, "Doorgaan?");
        EXPECT_TRUE(drv.Click(w, "CORRbtn"));
        EXPECT_EQ(confirmed, 0);
        EXPECT_FALSE(Exists("Jan_05-03-2024_gecorrigeerd_FW.wda"));
        EXPECT_TRUE(w.Modal());

        // OK now hands over once, and ShowModal then returns mrOk.
        d.Answer(mrOk, "Doorgaan?");
        EXPECT_TRUE(drv.Click(w, "CORRbtn"));
        d.VerifyAllUsed();
    });
    EXPECT_EQ(correct->ShowModal(), mrOk);
    EXPECT_EQ(confirmed, 1);
    // The saved record turns the fourth pair from 30;1 to 30;0 and the closing field from 46 to
    // 43. So list 0 governs the pair after the three leading 20 pairs.
    EXPECT_EQ(coretest::ReadBytes(dir_ / "Data" / "Jan_05-03-2024_gecorrigeerd_FW.wda"),
              "Jan;FWR;meisje;15;06;2015;05;03;2024;De Eik;5;Piet;15;7" + Repeat(";20;1", 3) + ";30;0" +
                  Repeat(";30;1", 9) + Repeat(";50;0", 2) + ";43\r\n");
    EXPECT_TRUE(Exists("Jan_05-03-2024_gecorrigeerd_FV.vda"));
}

TEST_F(CorrectionWindow, ASecondChildsListsForItemsNotAdministeredStayEmpty)
{
    // A first child is loaded and one item picked before cancelling, so anything left from that
    // run would show on the next load.
    StoreComplete();
    drv.Then([&] {
        Pick(*correct->FWitemAcc[0], 0);
        correct->SetModalResult(mrCancel);
    });
    correct->ShowModal();

    // The second child's deletion record has an empty last field, state 3 and two empty pair
    // fields.
    Store(Record("FWR", "De Eik", "", 3, ";;"), Record("FVR", "De Eik", "12", 3, kFVPairs));
    drv.Then([&] {
        Tcorrect &w = *correct;
        // Each deletion list is disabled and has no selection.
        for (TComboBox *list : w.FWitemAcc) {
            EXPECT_FALSE(list->Enabled());
            EXPECT_EQ(list->ItemIndex(), -1);
        }
        // A pick in the last variation list must leave column 2 of the deletion grid empty in all
        // fifteen rows.
        Pick(*w.FVitemAcc[11], 1);
        for (int r = 0; r < 15; ++r)
            EXPECT_EQ(w.Corr.SGRscoreFW.Cells(2, r), "") << r;
        w.SetModalResult(mrCancel);
    });
    correct->ShowModal();
    EXPECT_EQ(drv.PendingSteps(), 0u);
}

// A failed load is said as the file system names the file, and "Wijzigen"
// then says why nothing happens: first the code, as for any empty code, then
// with a code typed in that the data could not be read.
TEST_F(CorrectionWindow, AFailedLoadIsSaidAndWijzigenSaysWhyItDoesNothing)
{
    struct Case {
        const char *name;
        const char *fwTag;     // nullptr: no deletion file
        const char *loadText;  // part of the load's message
    };
    // Both cases leave the variation file intact and differ only in how the deletion file fails.
    const Case cases[] = {
        {"the deletion file missing", nullptr, "Data/Jan_05-03-2024_FW.wda"},
        {"the deletion record's tag changed", "XYZ", "Data foutief of niet van FoneemWeglating!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a complete pair and then spoils the deletion file, so the second
        // case does not take over the first case's removal.
        StoreComplete();
        if (c.fwTag)
            Store(Record(c.fwTag, "De Eik", "15", 7, kFWPairs), Record("FVR", "De Eik", "12", 7, kFVPairs));
        else
            fs::remove(dir_ / "Data" / "Jan_05-03-2024_FW.wda");
        auto &d = drv.Dialogs();
        // Queued before ShowModal, because the load and its message happen as the window opens,
        // before the step below runs.
        d.Answer(mrOk, c.loadText);
        drv.Then([&] {
            Tcorrect &w = *correct;
            const std::string said = d.LastText();
            // The message names the file with forward slashes only; for the missing file it also
            // contains the data directory.
            EXPECT_EQ(said.find('\\'), std::string::npos) << said;
            if (!c.fwTag) {
                EXPECT_NE(said.find(dir_.string()), std::string::npos) << said;
            }
            // A failed load leaves code and school empty.
            EXPECT_EQ(w.Ecode->Text(), "") << "the window is cleared";
            EXPECT_EQ(w.Eschool->Text(), "");
            d.Answer(mrOk, "Type eerst een proefpersoonnaam");
            EXPECT_TRUE(drv.Click(w, "CORRbtn"));
            EXPECT_TRUE(w.Ecode->Focused());
            // Once a code is typed, Wijzigen says the data could not be read, and the window stays
            // modal.
            drv.Type(*w.Ecode, "Jan");
            d.Answer(mrOk, "konden niet worden gelezen");
            EXPECT_TRUE(drv.Click(w, "CORRbtn"));
            EXPECT_TRUE(w.Modal()) << "no correction";
            w.SetModalResult(mrCancel);
        });
        correct->ShowModal();
        d.VerifyAllUsed();
        EXPECT_EQ(drv.PendingSteps(), 0u);
        // Neither failure may produce a corrected file.
        EXPECT_FALSE(Exists("Jan_05-03-2024_gecorrigeerd_FW.wda"));
    }
}

// School and test leader keep to twelve characters however the text comes
// in, also after a longer text was loaded and then cleared.
TEST_F(CorrectionWindow, TheTwelveCharacterLimitOutlivesALongerLoadedText)
{
    StoreComplete("Basisschool De Eik 2"); // 20 characters
    drv.Then([&] {
        Tcorrect &w = *correct;
        EXPECT_EQ(w.Eschool->Text(), "Basisschool De Eik 2") << "a loaded school stays whole";
        // Typing inside a loaded over-long text is refused, and the caret stays at 3.
        w.Eschool->SetSelStart(3);
        drv.Type(*w.Eschool, "x");
        EXPECT_EQ(w.Eschool->Text(), "Basisschool De Eik 2") << "and takes no more";
        EXPECT_EQ(w.Eschool->SelStart(), 3) << "the caret stays where it was";
        w.Eschool->SetSelStart(20);
        // Backspace at the end takes one character off, even though nineteen is still over twelve.
        drv.Key(*w.Eschool, VK_BACK);
        EXPECT_EQ(w.Eschool->Text(), "Basisschool De Eik ") << "shortening is let through";

        w.Eschool->SetText("");
        // Of fifteen typed letters the first twelve stay, and the model's school follows.
        drv.Type(*w.Eschool, "ABCDEFGHIJKLMNO");
        EXPECT_EQ(w.Eschool->Text(), "ABCDEFGHIJKL");
        EXPECT_EQ(w.Corr.P.school, "ABCDEFGHIJKL");
        w.Eschool->SetText("");
        // Openbare sch is the first twelve characters: eight letters, the space and sch.
        Paste(*w.Eschool, "Openbare school Zuid");
        EXPECT_EQ(w.Eschool->Text(), "Openbare sch");
        w.SetModalResult(mrCancel);
    });
    correct->ShowModal();
    EXPECT_EQ(drv.PendingSteps(), 0u);
}

} // namespace
