// Message boxes and dialogs all go through one seam: what the program asks
// for reaches the test's script, and a box nobody scripted fails the test
// instead of waiting for a person.
#include "platform/core/Dates.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "tests/support/DialogScript.h"
#include "tests/support/RealDialogs.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QPushButton>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace plat;
using zibor::test::TDialogScript;
using zibor::test::TRealDialogs;

namespace {

// Button captions in the order the request lists them, for comparison with an expected list.
std::vector<std::string> Captions(const TDialogRequest &r)
{
    std::vector<std::string> out;
    for (const auto &b : r.Buttons)
        out.push_back(b.Caption);
    return out;
}

TEST(GuiDialogs, AnUnexpectedBoxFailsTheTestAndIsAnsweredAsClosed)
{
    int result = -1;
    // The script lives inside the captured block, so the failure it reports, including any raised
    // when it is destroyed, must occur there and its message must contain the given text.
    EXPECT_NONFATAL_FAILURE(
        {
            TDialogScript script;
            result = MessageDlg("Hiermee sluit u het ZIBOR-testprogramma. Doorgaan?", mtConfirmation, {mbOK, mbCancel});
        },
        "unexpected message box");
    // An unscripted box is answered as closed, which for OK/Cancel comes back as mrCancel.
    EXPECT_EQ(result, mrCancel);
}

TEST(GuiDialogs, AnAnswerThatTheProgramNeverAskedForFailsToo)
{
    // The script is destroyed with an answer still unused, and that alone fails the test.
    EXPECT_NONFATAL_FAILURE(
        {
            TDialogScript script;
            script.Answer(mrOk, "Data opgeslagen");
        },
        "did not show the expected message box");
}

TEST(GuiDialogs, ABoxWithOtherTextThanScriptedFails)
{
    // An answer scripted for one text does not match a box showing another text.
    EXPECT_NONFATAL_FAILURE(
        {
            TDialogScript script;
            script.Answer(mrOk, "Geboortedatum n.v.t.!");
            ShowMessage("Type eerst een proefpersoonnaam...");
        },
        "expected a box with");
}

TEST(GuiDialogs, MessageBoxesCarryTheirButtonsAndReturnTheScriptedAnswer)
{
    struct Case {
        const char *name;
        std::function<int()> show;
        std::vector<std::string> buttons;
        int defaultResult;
        int answer;
    };
    // The buttons come out in a fixed order whatever order the set lists them in: {mbCancel, mbOK}
    // is shown as "OK", "Annuleren".
    const Case cases[] = {
        {"confirmation OK", [] { return MessageDlg("a", mtConfirmation, {mbOK}); }, {"OK"}, mrOk, mrOk},
        {"confirmation OK Cancel in the framework's order",
         [] { return MessageDlg("a", mtConfirmation, {mbCancel, mbOK}); }, {"OK", "Annuleren"}, mrOk, mrCancel},
        {"plain message", [] { ShowMessage("a"); return mrOk; }, {"OK"}, mrOk, mrOk},
        {"system box yes/no, second default",
         [] { return MessageBox("a", "t", MB_YESNO | MB_DEFBUTTON2); }, {"&Ja", "&Nee"}, IDNO, IDYES},
        {"system box OK/Cancel", [] { return MessageBox("a", "t", MB_OKCANCEL); }, {"OK", "Annuleren"}, IDOK, IDCANCEL},
    };
    for (const Case &c : cases) {
        // A fresh script for each case, so Shown() holds exactly this case's one box.
        TDialogScript script;
        // Several answers differ from the box's default, proving the returned value comes from the
        // script and not from the default.
        script.Answer(c.answer);
        EXPECT_EQ(c.show(), c.answer) << c.name;
        ASSERT_EQ(script.Shown().size(), 1u) << c.name;
        EXPECT_EQ(Captions(script.Shown()[0]), c.buttons) << c.name;
        EXPECT_EQ(script.Shown()[0].DefaultResult, c.defaultResult) << c.name;
    }
}

TEST(GuiDialogs, TheYesNoQuestionWithItsOwnCaptionsMeansNeitherWhenClosed)
{
    // The dialog is built first and its captions, default, font and colour changed before it is
    // shown.
    TMessageDialog d("Er bestaat al een testafname van vandaag voor deze proefpersoon.", mtConfirmation, {mbYes, mbNo});
    d.Caption = "Bestaande testafname gevonden...";
    d.Button(mrYes)->Caption = "Ja";
    d.Button(mrNo)->Caption = "Nee";
    d.DefaultResult = mrNo;
    d.FontName = "Arial";
    d.FontSize = 8;
    d.TextColor = clBlack;

    TDialogScript script;
    // Answers are chained and used in the order the boxes appear: the first ShowModal gets mrNo,
    // the second mrYes.
    script.Answer(mrNo).Answer(mrYes);
    EXPECT_EQ(d.ShowModal(), mrNo);
    EXPECT_EQ(d.ShowModal(), mrYes);
    // The request records the caption, the changed button captions, the default and the font as
    // they were when the box was shown.
    const TDialogRequest &r = script.Shown()[0];
    EXPECT_EQ(r.Caption, "Bestaande testafname gevonden...");
    EXPECT_EQ(Captions(r), (std::vector<std::string>{"Ja", "Nee"}));
    EXPECT_EQ(r.DefaultResult, mrNo);
    EXPECT_EQ(r.FontName, "Arial");
    // Closing the box (what an unscripted box gets) is neither answer.
    EXPECT_NE(r.CloseResult, mrYes);
    EXPECT_NE(r.CloseResult, mrNo);
}

struct FileDialogFixture : ::testing::Test {
    // The current folder at the start, put back in TearDown because a save dialog can move it.
    std::string before = GetCurrentDir();
    // Of this process alone: ctest runs each case in a process of its own, in
    // parallel, and one case's tear-down must not take another's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zibor_gui_dialogs-" + std::to_string(::getpid()));
    // The per-process folder is created fresh for each case.
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override
    {
        // The current folder is restored before the folder is removed, since a case may have made
        // that folder current.
        SetCurrentDir(before);
        std::filesystem::remove_all(dir);
    }
};

TEST_F(FileDialogFixture, OpenDialogPassesItsSettingsAndKeepsTheFolderWhenAsked)
{
    TOpenDialog d(nullptr);
    d.Title = "Incomplete ZIBOR-afname openen en hervatten";
    d.InitialDir = "\\Incomplete afnames\\";
    d.DefaultExt = "zta";
    d.Filter = "ZIBOR-afname *.zta|*.zta";
    // ofNoChangeDir asks that the current folder stay where it was after a file is chosen.
    d.Options = ofHideReadOnly | ofNoChangeDir | ofFileMustExist;
    int closed = 0;
    // Counts each time the dialog closes, chosen or cancelled.
    d.OnClose = [&](TObject *) { ++closed; };

    TDialogScript script;
    // Two expectations are queued in order: the first Execute chooses a name without an extension,
    // the second is cancelled.
    script.Choose(TDialogKind::OpenFile, (dir / "kind_1-2-2024").string()).Cancel(TDialogKind::OpenFile);
    ASSERT_TRUE(d.Execute());
    // The chosen name has no extension, so DefaultExt is appended: "kind_1-2-2024" becomes
    // "kind_1-2-2024.zta".
    EXPECT_EQ(d.FileName, (dir / "kind_1-2-2024.zta").string()) << "the default extension is added";
    EXPECT_EQ(GetCurrentDir(), before);
    const TDialogRequest &r = script.Shown()[0];
    EXPECT_EQ(r.Kind, TDialogKind::OpenFile);
    EXPECT_EQ(r.Title, d.Title);
    EXPECT_EQ(r.Filter, d.Filter);
    EXPECT_EQ(r.DefaultExt, "zta");
    // The initial folder reaches the request exactly as set, backslashes included.
    EXPECT_EQ(r.InitialDir, "\\Incomplete afnames\\");
    EXPECT_EQ(r.Options, d.Options);

    const std::string kept = d.FileName;
    // The second queued answer cancels, so Execute returns false.
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(d.FileName, kept) << "a cancelled dialog leaves the name";
    EXPECT_EQ(closed, 2) << "the close handler runs after every dialog";
}

TEST_F(FileDialogFixture, SaveDialogChangesTheCurrentFolderUnlessTold)
{
    TSaveDialog d(nullptr);
    d.DefaultExt = "zta";
    d.FileName = "kind_1-2-2024.zta";
    TDialogScript script;
    script.Choose(TDialogKind::SaveFile, (dir / "backup.zta").string());
    ASSERT_TRUE(d.Execute());
    EXPECT_EQ(d.FileName, (dir / "backup.zta").string());
    // Without ofNoChangeDir the chosen file's folder becomes current; dir is canonicalised so both
    // sides name the folder the same way.
    EXPECT_EQ(std::filesystem::path(GetCurrentDir()), std::filesystem::canonical(dir));
    // The request carries the name preset in the dialog, not the one chosen.
    EXPECT_EQ(script.Shown()[0].FileName, "kind_1-2-2024.zta");
}

TEST(GuiDialogs, PrinterSetupAndFolderDialogsGoThroughTheSeam)
{
    TPrinterSetupDialog p(nullptr);
    int closed = 0;
    p.OnClose = [&](TObject *) { ++closed; };
    TDialogScript script;
    // Three expectations over two dialog kinds, used in the order the dialogs are shown.
    script.Confirm(TDialogKind::PrinterSetup).Cancel(TDialogKind::PrinterSetup).Choose(TDialogKind::Folder, "/tmp/x");
    EXPECT_TRUE(p.Execute());
    EXPECT_FALSE(p.Execute());
    EXPECT_EQ(closed, 2);
    std::string folder = "/start";
    // The folder string goes in as the starting folder and comes back holding the choice.
    EXPECT_TRUE(SelectDirectory("Kies een map", "", folder));
    EXPECT_EQ(folder, "/tmp/x");
    // The folder dialog is the third request shown (index 2), after the two printer dialogs.
    EXPECT_EQ(script.Shown()[2].InitialDir, "/start");
}

TEST(GuiDialogs, OpeningAFolderInTheFileBrowserGoesThroughTheSeamToo)
{
    // Opening a path in the file browser with nothing scripted fails just as an unexpected box
    // does.
    EXPECT_NONFATAL_FAILURE(
        {
            TDialogScript script;
            ShellOpen("\\PDF");
        },
        "unexpected shell open");
    TDialogScript script;
    script.Confirm(TDialogKind::ShellOpen);
    // A confirmed shell open returns true and passes the path on unchanged.
    EXPECT_TRUE(ShellOpen("rapporten\\PDF"));
    EXPECT_EQ(script.Shown()[0].FileName, "rapporten\\PDF");
}

} // namespace

namespace {

// The program's own filters, as its windows write them, and what the dialog
// lists for each: a description that already names its patterns shows them
// once.
TEST(GuiDialogs, FileFiltersListEachPatternOnce)
{
    // A filter string as the windows set it, and the list of entries the dialog shows for it.
    const struct {
        const char *filter;
        std::vector<String> shown;
    } cases[] = {
        {"ZIBOR-testrapport (*.zrp)|*.zrp", {"ZIBOR-testrapport (*.zrp)"}},
        {"ZIBOR-afname *.zta|*.zta", {"ZIBOR-afname *.zta (*.zta)"}},
        {"ZIB-rapport (*.zrp)|*.*", {"ZIB-rapport (*.zrp) (*.*)"}},
        {"ZIB-bestand|*.zta|ZIB-bestand|*.zta", {"ZIB-bestand (*.zta)", "ZIB-bestand (*.zta)"}},
        {"Beide|*.wda;*.vda", {"Beide (*.wda *.vda)"}},
        {"", {}},
    };
    // Description and patterns alternate, separated by "|"; patterns are appended in parentheses
    // unless the description already ends with them, ";" becomes a space, and an empty filter
    // shows no entries.
    for (const auto &c : cases)
        EXPECT_EQ(NameFilters(c.filter), c.shown) << c.filter;
}

} // namespace

namespace {

// The real boxes, as the platform builds them, answer Escape as the
// desktop's own do: Cancel where the box has it, else its only button, else
// its default answer. Enter gives the default answer.
TEST(GuiRealDialogs, EscapeAnswersCancelTheOnlyButtonOrTheDefaultAndEnterTheDefault)
{
    // A Yes/No box with changed captions and No as its default, the one case where Escape and
    // Enter both give a non-first button.
    const auto existing = [] {
        // The program's own Yes/No question, No its default.
        TMessageDialog d("Er bestaat al een testafname van vandaag voor deze proefpersoon.", mtConfirmation,
                         {mbYes, mbNo});
        d.Button(mrYes)->Caption = "Ja";
        d.Button(mrNo)->Caption = "Nee";
        d.DefaultResult = mrNo;
        return d.ShowModal();
    };
    const struct {
        const char *name;
        std::function<int()> show;
        int escape;
        int enter;
    } cases[] = {
        {"OK only", [] { return MessageDlg("a", mtConfirmation, {mbOK}); }, mrOk, mrOk},
        {"the closing question's OK and Cancel",
         [] { return MessageDlg("Hiermee sluit u het ZIBOR-testprogramma. Doorgaan?", mtConfirmation, {mbOK, mbCancel}); },
         mrCancel, mrOk},
        {"Yes and No", [] { return MessageDlg("a", mtConfirmation, {mbYes, mbNo}); }, mrYes, mrYes},
        {"Yes and No, No the default", existing, mrNo, mrNo},
        {"Yes, No and Cancel", [] { return MessageDlg("a", mtConfirmation, {mbYes, mbNo, mbCancel}); }, mrCancel, mrYes},
        {"system box OK", [] { return MessageBox("a", "t", MB_OK); }, IDOK, IDOK},
        {"system box OK and Cancel", [] { return MessageBox("a", "t", MB_OKCANCEL); }, IDCANCEL, IDOK},
        {"system box Yes and No, No the default", [] { return MessageBox("a", "t", MB_YESNO | MB_DEFBUTTON2); },
         IDNO, IDNO},
        {"system box Yes, No and Cancel", [] { return MessageBox("a", "t", MB_YESNOCANCEL); }, IDCANCEL, IDYES},
        {"system box Abort, Retry and Ignore, Retry the default",
         [] { return MessageBox("a", "t", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2); }, IDRETRY, IDRETRY},
    };
    // Each case runs twice, once pressing Escape and once pressing Enter, each time with a fresh
    // real-dialog hook.
    for (const auto &c : cases) {
        for (const auto &[key, keyName, expected] :
             {std::tuple{int(Qt::Key_Escape), "Escape", c.escape}, std::tuple{int(Qt::Key_Return), "Enter", c.enter}}) {
            TRealDialogs real;
            // The key is pressed as soon as the box appears, so the modal call returns without a
            // person.
            real.WhenShown([key](QWidget &box) { TRealDialogs::Press(box, key); });
            const int result = c.show();
            // Ran() confirms a real box was shown, and LeftOpen() that the key press closed it.
            ASSERT_TRUE(real.Ran()) << c.name;
            EXPECT_FALSE(real.LeftOpen()) << c.name << ": " << keyName << " left the box open";
            EXPECT_EQ(result, expected) << c.name << ", " << keyName;
        }
    }
}

// The Cancel button's text of the open dialog the platform shows.
std::string OpenDialogCancel()
{
    // The starting text shows that no dialog appeared; it is replaced once one does.
    std::string cancel = "(no dialog)";
    TRealDialogs real;
    real.WhenShown([&](QWidget &dialog) {
        cancel = "(not Qt's own file dialog)";
        // Only Qt's own file dialog is searched for its button box; a native dialog leaves the
        // second marker.
        if (qobject_cast<QFileDialog *>(&dialog))
            if (auto *box = dialog.findChild<QDialogButtonBox *>())
                if (QPushButton *b = box->button(QDialogButtonBox::Cancel))
                    cancel = b->text().toStdString();
        // Escape closes the dialog so Execute can return.
        TRealDialogs::Press(dialog, Qt::Key_Escape);
    });
    TOpenDialog d(nullptr);
    d.Title = "Open ZIBOR-testrapport";
    d.Filter = "ZIBOR-testrapport (*.zrp)|*.zrp";
    d.Options = ofHideReadOnly | ofNoChangeDir | ofFileMustExist;
    // Execute returning true means Escape chose a file instead of cancelling, which is added to
    // the report.
    if (d.Execute())
        cancel += " (and Escape did not cancel)";
    return cancel;
}

// Run in a program started on the desktop's locale: what Qt's translation
// makes of the open dialog while it lives and after, and how the program's
// own formats read meanwhile.
[[noreturn]] void ReportDesktopLanguage()
{
    std::string cancel, date, number;
    bool loaded = false;
    {
        // The translations are loaded only while this object lives; the dialog and the formats are
        // read inside that scope.
        const TQtTranslations qtTexts;
        loaded = qtTexts.Loaded();
        cancel = OpenDialogCancel();
        date = DateToStr(EncodeDate(2024, 2, 1));
        number = FloatToStr(1.5);
    }
    // After the object is destroyed the dialog is shown again, and its text should be back to
    // English.
    const std::string after = OpenDialogCancel();
    // One line on stderr, matched as a regular expression by EXPECT_EXIT in the parent.
    std::fprintf(stderr, "cancel=%s loaded=%d after=%s date=%s number=%s\n", cancel.c_str(), loaded ? 1 : 0,
                 after.c_str(), date.c_str(), number.c_str());
    std::fflush(stderr);
    // std::_Exit ends the process with 0 at once, without running exit handlers or static
    // destructors.
    std::_Exit(0);
}

// Qt's own texts in the desktop's language. Qt reads the desktop's
// languages once, as a program starts, so each case starts this test
// program afresh with the locale set here, whatever the machine runs with.
class QtTranslationsFixture : public ::testing::Test {
protected:
    // The locale variables saved and restored around each case.
    static constexpr const char *kVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // One saved value per variable in kVars, in the same order; nullopt means the variable was
    // unset.
    std::vector<std::optional<std::string>> saved;

    void SetUp() override
    {
        for (const char *v : kVars) {
            const char *value = std::getenv(v);
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        // A fresh program, not a copy of this one with its locale read.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The Dutch Qt translation must be installed, else every Dutch case would report "Cancel"
        // for want of the file.
        const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        ASSERT_TRUE(QFile::exists(dir + "/qtbase_nl.qm"))
            << "Qt's Dutch translation is not in " << dir.toStdString()
            << " (Debian package qt6-translations-l10n)";
    }
    void TearDown() override
    {
        // Each variable is restored to its saved value, or unset when it was unset before.
        for (size_t i = 0; i < saved.size(); ++i)
            saved[i] ? setenv(kVars[i], saved[i]->c_str(), 1) : unsetenv(kVars[i]);
    }
    // Sets the desktop's locale variables; an empty string means the variable is unset, and
    // LANGUAGE is always cleared so only these three decide.
    static void Desktop(const char *lang, const char *messages, const char *all)
    {
        unsetenv("LANGUAGE");
        // With usual locale precedence LC_ALL overrides LC_MESSAGES, which overrides LANG:
        // "nl_NL.UTF-8" in LANG under LC_ALL "C" reads as "C".
        for (const auto &[var, value] : {std::pair{"LANG", lang}, {"LC_MESSAGES", messages}, {"LC_ALL", all}})
            *value ? setenv(var, value, 1) : unsetenv(var);
    }
};

TEST_F(QtTranslationsFixture, QtsOwnDialogsSpeakTheDesktopsLanguage)
{
    const struct {
        const char *lang, *messages, *all;
        const char *cancel;
        // A regular expression: English may load a file or not, so "[01]" accepts both.
        const char *loaded; // Qt ships an English file that changes nothing
    } cases[] = {
        {"nl_NL.UTF-8", "", "", "Annuleren", "1"},
        {"C", "nl_NL.UTF-8", "", "Annuleren", "1"},
        {"en_US.UTF-8", "", "nl_NL.UTF-8", "Annuleren", "1"},
        {"nl_NL.UTF-8", "", "C", "Cancel", "0"},
        {"C", "", "", "Cancel", "0"},
        {"POSIX", "", "", "Cancel", "0"},
        {"en_US.UTF-8", "", "", "Cancel", "[01]"},
    };
    for (const auto &c : cases) {
        // The variables are set in this process so the fresh child process started by EXPECT_EXIT
        // inherits them.
        Desktop(c.lang, c.messages, c.all);
        // The translation goes with its owner; the program's own formats
        // are its own, whatever Qt speaks.
        const std::string expected = std::string("cancel=") + c.cancel + " loaded=" + c.loaded +
                                     " after=Cancel date=01-02-2024 number=1,5";
        // The child must exit with 0 and print the expected line: Qt's texts follow the desktop,
        // while the date and the number keep the program's own formats in every locale.
        EXPECT_EXIT(ReportDesktopLanguage(), ::testing::ExitedWithCode(0), expected)
            << "LANG=" << c.lang << " LC_MESSAGES=" << c.messages << " LC_ALL=" << c.all;
    }
}

} // namespace
