// The main window and the windows it leads to: the sounds it plays, its
// buttons' roads, the closing question, and leaving the program.
#include "windows/AboutWindow.h"
#include "windows/ChoiceWindow.h"
#include "windows/EndWindow.h"
#include "windows/MainWindow.h"
#include "windows/ParticularsWindow.h"
#include "windows/ReportViewerWindow.h"
#include "windows/SavedNoticeWindow.h"
#include "windows/SilentNoticeWindow.h"
#include "audio/StockAudioPlayer.h"
#include "platform/audio/AudioDeviceScripted.h"
#include "tests/windows/ProgramWindows.h"
#include "tests/support/RealDialogs.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace plat;
using zibor::test::ProgramWindows;
using zibor::test::TWindowDriver;
using Lines = std::vector<std::string>;

namespace {

// Counts the lines that start with prefix. An rfind from position 0 can only match there, so
// "open" counts a line "open ..." but not "reopen".
int Count(const Lines &lines, const std::string &prefix)
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; }));
}

// The main window's player on a device that plays only when told to.
class MainWindowSound : public ProgramWindows {
protected:
    void SetUp() override
    {
        ProgramWindows::SetUp();
        // Each end of playback is written as deactivate into the device's own call log, next to
        // its open and reset entries, so one log orders them all.
        ZIBMAINForm->StockAudioPlayer1->OnDeactivate = [this](TObject *) { dev->Note("deactivate"); };
    }
    // Hands buffers back until the playback has ended.
    bool PlayOut()
    {
        // Waits for one more deactivate than before. Each pass hands back one buffer or, if none
        // is waiting, waits briefly for the deactivate. After ten seconds it gives up and returns
        // false, so a stuck player fails the test instead of hanging it.
        const int before = Count(dev->Calls(), "deactivate");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Count(dev->Calls(), "deactivate") == before) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (!dev->CompleteBuffer())
                dev->WaitUntil([&](const Lines &l) { return Count(l, "deactivate") > before; }, 2);
        }
        return true;
    }
    // dev is declared before scope, so it exists when scope installs it as the audio device for
    // the fixture's lifetime.
    std::shared_ptr<TScriptedAudioDevice> dev = std::make_shared<TScriptedAudioDevice>();
    TAudioDeviceScope scope{dev};
};

TEST_F(MainWindowSound, ClickIsNotRestartedWhileThePlayerIsActive)
{
    TStockAudioPlayer &player = *ZIBMAINForm->StockAudioPlayer1;
    TStream *click = ZIBMAINForm->ClickStream();
    ZIBMAINForm->PlayClickSound();
    ASSERT_TRUE(player.Active());
    // While the click plays, a second click and the save sound are both ignored: one open and no
    // reset, so nothing was cut off.
    ZIBMAINForm->PlayClickSound();
    ZIBMAINForm->PlaySaveSound();
    EXPECT_EQ(Count(dev->Calls(), "open"), 1) << "neither a second click nor the save sound cut in";
    EXPECT_EQ(Count(dev->Calls(), "reset"), 0);
    // A window going back to the main window while the click still plays.
    ZIBMAINForm->ZIBMainInitialize();
    EXPECT_EQ(ZIBMAINForm->ClickStream(), click) << "the stream being read stays";
    ASSERT_TRUE(PlayOut());
    // Once idle, the player opens the device again for the next click.
    ZIBMAINForm->PlayClickSound();
    EXPECT_EQ(Count(dev->Calls(), "open"), 2) << "an idle player plays the next click";
    ASSERT_TRUE(PlayOut());
}

TEST_F(MainWindowSound, SaveSoundPlaysToItsEndAndIsFreedByThePlayer)
{
    // Played to the end, and once more cut short by the window going away:
    // the sanitizer build sees a leak or a read of a freed stream.
    ZIBMAINForm->PlaySaveSound();
    ASSERT_TRUE(ZIBMAINForm->StockAudioPlayer1->Active());
    ASSERT_TRUE(PlayOut());
    EXPECT_FALSE(ZIBMAINForm->StockAudioPlayer1->Active());
    // This second save sound is still playing when the test ends, so tearing down the window cuts
    // it short.
    ZIBMAINForm->PlaySaveSound();
    ASSERT_TRUE(ZIBMAINForm->StockAudioPlayer1->Active());
    EXPECT_EQ(Count(dev->Calls(), "open"), 2);
}

// Runs the main window modally with the driver's steps.
class MainWindowRoads : public ProgramWindows {
protected:
    // Runs the main window's modal loop; the steps queued with Then run inside it in order.
    int RunMain() { return ZIBMAINForm->ShowModal(); }
    TWindowDriver drv;
};

TEST_F(MainWindowRoads, NewShowsTheChoiceHalfASecondAfterTheClick)
{
    drv.Then([&] {
        // ButtonNT starts the half-second timer, with the phase text Timer loopt and no resume.
        EXPECT_TRUE(drv.Click(*ZIBMAINForm, "ButtonNT"));
        EXPECT_EQ(ZIBMAINForm->EFase->Text(), "Timer loopt");
        EXPECT_EQ(ZIBMAINForm->ResumeFlag, 0);
        // At 499 ms the choice window is still hidden; the one further millisecond shows it.
        drv.Advance(499);
        EXPECT_FALSE(ZIBkeuze->Visible());
        drv.Advance(1);
    });
    drv.Then([&] {
        EXPECT_TRUE(ZIBkeuze->Modal());
        EXPECT_TRUE(ZIBkeuze->ButtonFV->Enabled());
        // Back to the main window.
        EXPECT_TRUE(drv.Click(*ZIBkeuze, "ButtonExit"));
    });
    drv.Then([&] {
        // Leaving the choice window puts the phase back to Startfase.
        EXPECT_FALSE(ZIBkeuze->Visible());
        EXPECT_EQ(ZIBMAINForm->EFase->Text(), "Startfase");
        EXPECT_TRUE(drv.Click(*ZIBMAINForm, "ButtonExit"));
    });
    EXPECT_EQ(RunMain(), mrOk);
}

TEST_F(MainWindowRoads, TwoQuickClicksOnASubtestStartTheParticularsOnce)
{
    int particularsShown = 0;
    ZIBinvoer->OnShow = [&](TObject *) { ++particularsShown; };
    drv.Then([&] {
        EXPECT_TRUE(drv.Click(*ZIBMAINForm, "ButtonNT"));
        EXPECT_TRUE(drv.Click(*ZIBMAINForm, "ButtonNT")); // acts at once
    });
    drv.Then([&] {
        // The first FW click sets choice 2 and the particulars' AdminState 2 and disables the
        // buttons, so the second click finds nothing to press.
        EXPECT_TRUE(drv.Click(*ZIBkeuze, "ButtonFW"));
        EXPECT_FALSE(drv.Click(*ZIBkeuze, "ButtonFW")) << "the second click finds the buttons disabled";
        EXPECT_EQ(ZIBkeuze->Keuze, 2);
        EXPECT_EQ(ZIBinvoer->AdminState, 2);
        // The particulars follow half a second after the choice.
        drv.Advance(500);
    });
    drv.Then([&] {
        EXPECT_TRUE(ZIBinvoer->Modal());
        // Shown once despite the double clicks.
        EXPECT_EQ(particularsShown, 1);
        ZIBinvoer->SetModalResult(mrCancel);
    });
    drv.Then([&] {
        EXPECT_FALSE(ZIBkeuze->Visible()) << "the choice's loop ended with the particulars' loop";
        EXPECT_TRUE(drv.Click(*ZIBMAINForm, "ButtonExit"));
    });
    EXPECT_EQ(RunMain(), mrOk);
    EXPECT_EQ(particularsShown, 1);
}

TEST_F(MainWindowRoads, CancellingTheResumeDialogResetsTheMainWindow)
{
    drv.Then([&] {
        EXPECT_TRUE(drv.Click(*ZIBMAINForm, "ButtonTH"));
        EXPECT_EQ(ZIBMAINForm->ResumeFlag, 1);
        // ButtonTH sets ResumeFlag 1. The open-file dialog is scripted to be cancelled and appears
        // after the 500 ms delay.
        drv.Dialogs().Cancel(TDialogKind::OpenFile);
        drv.Advance(500);
        // The last request shown is the resume file chooser; its title, folder under DataPath,
        // extension, filter and options are checked.
        const TDialogRequest &r = drv.Dialogs().Shown().back();
        EXPECT_EQ(r.Title, "Incomplete ZIBOR-afname openen en hervatten");
        EXPECT_EQ(r.InitialDir, ZIBMAINForm->DataPath + "Incomplete afnames\\");
        EXPECT_EQ(r.DefaultExt, "zta");
        EXPECT_EQ(r.Filter, "ZIBOR-afname *.zta|*.zta");
        EXPECT_EQ(r.Options, ofHideReadOnly | ofNoChangeDir | ofFileMustExist);
        // After the cancel, the main window is back at Startfase with its deferred action cleared
        // and no particulars window.
        EXPECT_EQ(ZIBMAINForm->EFase->Text(), "Startfase");
        EXPECT_EQ(ZIBMAINForm->Deferred.State(), 0);
        EXPECT_FALSE(ZIBinvoer->Visible());
        // A chosen file opens the particulars window.
        EXPECT_TRUE(drv.Click(*ZIBMAINForm, "ButtonTH"));
        // The chosen file does not exist, so opening it brings the Cannot open file message, yet
        // the particulars window still runs with that name.
        drv.Dialogs().Choose(TDialogKind::OpenFile, "/tmp/a_1-1-2020.zta");
        // No such administration: said, and the particulars window stays.
        drv.Dialogs().Answer(mrOk, "Cannot open file");
        drv.Advance(500);
    });
    drv.Then([&] {
        EXPECT_TRUE(ZIBinvoer->Modal());
        EXPECT_EQ(ZIBinvoer->OpenDialog1->FileName, "/tmp/a_1-1-2020.zta");
        ZIBinvoer->SetModalResult(mrCancel);
    });
    drv.Then([&] { EXPECT_TRUE(drv.Click(*ZIBMAINForm, "ButtonExit")); });
    EXPECT_EQ(RunMain(), mrOk);
}

TEST_F(MainWindowRoads, AboutBoxShowsTheVersionAndClosesWithOk)
{
    drv.Then([&] { EXPECT_TRUE(drv.Click(*ZIBMAINForm, "About")); });
    drv.Then([&] {
        EXPECT_TRUE(AboutBox->Modal());
        EXPECT_EQ(AboutBox->Version->Caption(), "versie 2.2.1.3");
        EXPECT_EQ(AboutBox->Caption(), "Programma-informatie");
        EXPECT_TRUE(drv.Click(*AboutBox, "OKButton"));
    });
    drv.Then([&] {
        EXPECT_FALSE(AboutBox->Visible());
        EXPECT_TRUE(drv.Click(*ZIBMAINForm, "ButtonExit"));
    });
    EXPECT_EQ(RunMain(), mrOk);
}

TEST_F(MainWindowRoads, ExitButtonSaysGoodbyeForTwoSecondsAndAsksNothing)
{
    drv.Then([&] { EXPECT_TRUE(drv.Click(*ZIBMAINForm, "ButtonExit")); });
    EXPECT_EQ(RunMain(), mrOk);
    // Exit sleeps once for 2000 ms while TOT ZIENS! shows, asks nothing, and hides every button,
    // the background and the tray icon.
    EXPECT_EQ(drv.Sleeps(), (std::vector<unsigned>{2000}));
    EXPECT_TRUE(drv.Dialogs().Shown().empty());
    EXPECT_TRUE(ZIBMAINForm->Label1->Visible());
    EXPECT_EQ(ZIBMAINForm->Label1->Caption(), "TOT ZIENS!");
    for (const char *name : {"ButtonNT", "ButtonTH", "ButtonTRO", "ButtonExit", "About", "Background"})
        EXPECT_FALSE(drv.Find(*ZIBMAINForm, name)->Visible()) << name;
    EXPECT_FALSE(ZIBMAINForm->TrayIcon->Visible());
}

// The window system's close (Alt+F4 on the main window) is the menu's
// "Sluiten", whose shortcut it is: the closing question, never a silent end.
TEST_F(MainWindowRoads, TheWindowSystemsCloseAsksTheClosingQuestion)
{
    // Sends a close event straight to the main widget, as the window system does on Alt+F4.
    auto windowClose = [] {
        QCloseEvent e;
        QApplication::sendEvent(ZIBMAINForm->Widget(), &e);
    };
    drv.Then([&] {
        drv.Dialogs().Answer(mrCancel, "Hiermee sluit u het ZIBOR-testprogramma. Doorgaan?");
        windowClose();
        // Cancel leaves the modal result unset and the buttons in place.
        EXPECT_EQ(ZIBMAINForm->ModalResult(), mrNone);
        EXPECT_TRUE(ZIBMAINForm->ButtonNT->Visible());
    });
    drv.Then([&] {
        ASSERT_TRUE(ZIBMAINForm->Modal()) << "Cancel keeps the program running";
        drv.Dialogs().Answer(mrOk, "Hiermee sluit u het ZIBOR-testprogramma. Doorgaan?");
        windowClose();
    });
    EXPECT_EQ(RunMain(), mrOk);
    // OK ends the program the same way as the exit button does, with one 2000 ms goodbye sleep.
    EXPECT_EQ(drv.Sleeps(), (std::vector<unsigned>{2000})) << "the goodbye picture";
    drv.Dialogs().VerifyAllUsed();
}

// The closing question from the tray menu, asked while the choice window
// runs modally above the main window.
TEST_F(MainWindowRoads, ClosingQuestionCancelChangesNothingOkUnwindsEveryLevel)
{
    // Read inside the step, because the choice window has closed by the time RunMain returns.
    int choiceResult = -1;
    drv.Then([&] {
        EXPECT_TRUE(drv.Click(*ZIBMAINForm, "ButtonNT"));
        drv.Advance(500);
    });
    drv.Then([&] {
        ASSERT_TRUE(ZIBkeuze->Modal());
        drv.Dialogs().Answer(mrCancel, "Hiermee sluit u het ZIBOR-testprogramma. Doorgaan?");
        // Exit1 is the tray menu's close item, clicked while the choice window is modal. Cancel
        // leaves both windows' results unset and brings no goodbye sleep.
        ZIBMAINForm->Exit1->Click();
        EXPECT_TRUE(ZIBkeuze->Visible());
        EXPECT_EQ(ZIBkeuze->ModalResult(), mrNone);
        EXPECT_EQ(ZIBMAINForm->ModalResult(), mrNone);
        EXPECT_TRUE(ZIBMAINForm->ButtonNT->Visible());
        EXPECT_TRUE(drv.Sleeps().empty());
    });
    drv.Then([&] {
        ASSERT_TRUE(ZIBkeuze->Modal()) << "still waiting in the choice window";
        const TDialogRequest &r = drv.Dialogs().Shown().back();
        // The question is a confirmation with OK first and Cancel second.
        EXPECT_EQ(r.Type, mtConfirmation);
        ASSERT_EQ(r.Buttons.size(), 2u);
        EXPECT_EQ(r.Buttons[0].Result, mrOk);
        EXPECT_EQ(r.Buttons[1].Result, mrCancel);
        drv.Dialogs().Answer(mrOk, "Hiermee sluit u het ZIBOR-testprogramma. Doorgaan?");
        ZIBMAINForm->Exit1->Click();
        choiceResult = ZIBkeuze->ModalResult();
    });
    EXPECT_EQ(RunMain(), mrOk);
    // OK closes the choice window with mrAbort and then the main window with mrOk, leaving no
    // modal window on the stack.
    EXPECT_EQ(choiceResult, mrAbort);
    EXPECT_FALSE(ZIBkeuze->Visible());
    EXPECT_EQ(drv.Sleeps(), (std::vector<unsigned>{2000}));
    EXPECT_TRUE(Application()->ModalStack().empty());
}

// The closing question on the real box, from the tray menu: Escape is its
// Cancel, and the program runs on.
TEST_F(MainWindowRoads, EscapeOnTheRealClosingQuestionCancelsIt)
{
    drv.Then([&] {
        // TRealDialogs lets the real message box appear; the callback records its text and presses
        // Escape on it.
        zibor::test::TRealDialogs real;
        std::string asked;
        real.WhenShown([&](QWidget &box) {
            if (auto *b = qobject_cast<QMessageBox *>(&box))
                asked = b->text().toStdString();
            zibor::test::TRealDialogs::Press(box, Qt::Key_Escape);
        });
        ZIBMAINForm->Exit1->Click();
        ASSERT_TRUE(real.Ran());
        EXPECT_EQ(asked, "Hiermee sluit u het ZIBOR-testprogramma. Doorgaan?");
        EXPECT_FALSE(real.LeftOpen()) << "Escape left the closing question open";
        EXPECT_EQ(ZIBMAINForm->ModalResult(), mrNone);
        EXPECT_TRUE(ZIBMAINForm->ButtonNT->Visible());
        EXPECT_TRUE(drv.Sleeps().empty());
    });
    drv.Then([&] {
        ASSERT_TRUE(ZIBMAINForm->Modal()) << "Escape keeps the program running";
        EXPECT_TRUE(drv.Click(*ZIBMAINForm, "ButtonExit"));
    });
    EXPECT_EQ(RunMain(), mrOk);
    // The question went to the real box, so the scripted dialogs saw none.
    EXPECT_TRUE(drv.Dialogs().Shown().empty()) << "no box went to the script";
}

TEST_F(MainWindowSound, NoticeStaysOneSecondAndSoundsOnlyForAStoreOutsideASubtest)
{
    // Each case names a notice, the particulars' AutoSave value and how many sounds the notice
    // should start.
    struct Case {
        const char *name;
        TNoticeForm *notice;
        int autosave;
        int sounds;
    };
    const Case cases[] = {
        {"a store by a subtest", message, 1, 0},
        {"a store from the particulars window", message, 0, 1},
        {"the silent notice", pmessage, 0, 0},
    };
    // A local driver, since this fixture has none.
    TWindowDriver drv;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // AutoSave 1 marks a store by a subtest, which must stay silent.
        ZIBinvoer->AutoSave = c.autosave;
        const int opensBefore = Count(dev->Calls(), "open");
        drv.Then([&] {
            EXPECT_TRUE(c.notice->Visible());
            // At 999 ms the notice is still up with no sound. The next millisecond closes it with
            // mrCancel, and only then may the sound start.
            drv.Advance(999);
            EXPECT_EQ(c.notice->ModalResult(), mrNone);
            EXPECT_EQ(Count(dev->Calls(), "open"), opensBefore) << "the sound comes as the notice goes";
            drv.Advance(1);
        });
        EXPECT_EQ(c.notice->ShowModal(), mrCancel);
        EXPECT_EQ(Count(dev->Calls(), "open") - opensBefore, c.sounds);
        // A started sound is played out, so the next case begins with an idle player.
        if (c.sounds) {
            ASSERT_TRUE(PlayOut());
        }
    }
}

// The notice window is cut away wherever it shows exactly aqua: what is left
// must be the notice's picture, with no near-aqua fringe along its edge.
TEST_F(ProgramWindows, TheSavedNoticeShowsItsPictureAlone)
{
    TWindowDriver drv;
    // AutoSave 1 keeps the saved notice silent, as in the cases above.
    ZIBinvoer->AutoSave = 1;
    for (TNoticeForm *notice : {static_cast<TNoticeForm *>(message), static_cast<TNoticeForm *>(pmessage)}) {
        SCOPED_TRACE(notice->Name());
        drv.Then([&] {
            QWidget *w = notice->Widget();
            // The window as drawn, and beside it a grayscale map that is white only where the
            // window's mask lets the window show.
            const QImage look = w->grab().toImage();
            QImage shown(look.size(), QImage::Format_Grayscale8);
            shown.fill(0);
            {
                QPainter p(&shown);
                p.setClipRegion(w->mask());
                p.fillRect(shown.rect(), Qt::white);
            }
            // The picture's rectangle in window coordinates; any shown pixel outside it fails.
            const QRect picture(notice->Image1->Left(), notice->Image1->Top(), notice->Image1->Width(),
                                notice->Image1->Height());
            int visible = 0, outside = 0, fringe = 0;
            for (int y = 0; y < look.height(); ++y)
                for (int x = 0; x < look.width(); ++x) {
                    // Pixels cut away by the mask are skipped.
                    if (!qGray(shown.pixel(x, y)))
                        continue;
                    ++visible;
                    outside += !picture.contains(x, y);
                    const QColor c = look.pixelColor(x, y);
                    // Red under 128 with green and blue over 200 counts as near aqua; only the
                    // first such pixel is reported in detail.
                    if (c.red() < 128 && c.green() > 200 && c.blue() > 200) {
                        if (fringe == 0)
                            ADD_FAILURE() << "first near-aqua pixel at " << x << "," << y << ": " << c.red() << ","
                                          << c.green() << "," << c.blue();
                        ++fringe;
                    }
                }
            EXPECT_EQ(fringe, 0) << "near-aqua pixels that show";
            EXPECT_EQ(outside, 0) << "pixels that show beside the picture";
            // The shown area must exceed nine tenths of the picture, so a 100 by 80 picture needs
            // more than 7200 pixels.
            EXPECT_GT(visible, picture.width() * picture.height() * 9 / 10) << "the picture shows";
            // A full second closes the notice, ending the ShowModal below with mrCancel.
            drv.Advance(1000);
        });
        EXPECT_EQ(notice->ShowModal(), mrCancel);
    }
}

} // namespace
