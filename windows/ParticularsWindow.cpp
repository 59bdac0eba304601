/*
 * Runs the entry window for a test person's particulars and the choice of ZIB form, and leads from
 * there into the subtests, back to the main window, or on with a resumed administration. Adm holds
 * the state; the edit handlers write into Adm.P and ask Adm.MayContinue whether the start button
 * may light up. The image buttons do not act at once: each sets PendingAction and arms Deferred on
 * LatencyTimer, and RunPendingAction acts on that number when the timer ticks. syncing_ keeps the
 * code's own writes to controls from being read back.
 */
#include "windows/ParticularsWindow.h"

#include "windows/ChoiceWindow.h"
#include "windows/DeletionIntroWindow.h"
#include "windows/DeletionWindow.h"
#include "windows/EndWindow.h"
#include "windows/FormParts.h"
#include "windows/MainWindow.h"
#include "windows/SavedNoticeWindow.h"
#include "windows/SubstitutionIntroWindow.h"
#include "windows/SubstitutionWindow.h"
#include "controls/AlphaShowHide.h"
#include "controls/UiRadioGroup.h"
#include "platform/core/Dates.h"
#include "platform/core/Text.h"
#include "platform/graphics/Colors.h"
#include "platform/gui/Application.h"

using namespace plat;
using formparts::Add;

// Global pointer to the particulars window; null until one is assigned.
TZIBinvoer *ZIBinvoer = nullptr;

namespace {

// Arial 10 captions, white and transparent, 20 pixels high, placed on the form.
TLabel *AddCaption(TForm &form, const char *name, const char *text, int left, int top, int width)
{
    TLabel *l = Add<TLabel>(form, name, left, top, width, 20);
    l->SetTransparent(true);
    l->Font().SetName("Arial");
    l->Font().SetSize(10);
    l->Font().SetColor(clWhite);
    l->SetCaption(text);
    return l;
}

// Edits 22 pixels high in Arial 10, to match the captions.
TEdit *AddField(TForm &form, const char *name, int left, int top, int width, int maxLength)
{
    TEdit *e = Add<TEdit>(form, name, left, top, width, 22);
    e->SetMaxLength(maxLength);
    e->Font().SetName("Arial");
    e->Font().SetSize(10);
    return e;
}


} // namespace

TZIBinvoer::TZIBinvoer(TComponent *owner) : TForm(owner), AdminState(Adm.State), AutoSave(Adm.Autosave)
{
    TLoadingScope loading(*this);
    formparts::Frame(*this, "ZIBinvoer", "ZIBinvoer", 800, 600);
    // The background picture is stretched over the whole 800 x 600 client area.
    Background = Add<TImage>(*this, "Background", 0, 0, 800, 600);
    Background->SetStretch(true);
    TZIBMAINForm::SetJpegImage(Background, "ZIBbckgr1");

    // Two columns: captions on the left, fields on the right, in tab order.
    const int lx = 170, lw = 170, fx = 350;
    LabelCode = AddCaption(*this, "LabelCode", "Naam proefpersoon", lx, 163, lw);
    // Unlike the correction window, every editable field has its adm length here, so NextWhenFull
    // can move on from each.
    Ecode = AddField(*this, "Ecode", fx, 160, 260, adm::kCodeLength);
    LabelSekse = AddCaption(*this, "LabelSekse", "Geslacht", lx, 203, lw);
    RGsekse = Add<TRadioGroup>(*this, "RGsekse", fx, 190, 260, 44);
    RGsekse->Font().SetColor(clWhite);
    RGsekse->Items().Add("Meisje");
    RGsekse->Items().Add("Jongen");
    RGsekse->SetColumns(2);
    LabelGeb = AddCaption(*this, "LabelGeb", "Geboortedatum", lx, 245, lw);
    Egebdag = AddField(*this, "Egebdag", fx, 242, 34, adm::kDayLength);
    Egebmnd = AddField(*this, "Egebmnd", fx + 40, 242, 34, adm::kMonthLength);
    Egebjaar = AddField(*this, "Egebjaar", fx + 80, 242, 54, adm::kYearLength);
    LabelAfn = AddCaption(*this, "LabelAfn", "Afnamedatum", lx, 277, lw);
    Eafndag = AddField(*this, "Eafndag", fx, 274, 34, adm::kDayLength);
    Eafnmnd = AddField(*this, "Eafnmnd", fx + 40, 274, 34, adm::kMonthLength);
    Eafnjaar = AddField(*this, "Eafnjaar", fx + 80, 274, 54, adm::kYearLength);
    for (TEdit *e : {Eafndag, Eafnmnd, Eafnjaar}) {
        e->SetReadOnly(true);
        e->SetTabStop(false);
        e->SetColor(clBtnFace);
    }
    LabelSchool = AddCaption(*this, "LabelSchool", "School", lx, 309, lw);
    Eschool = AddField(*this, "Eschool", fx, 306, 260, adm::kSchoolLength);
    LabelGroep = AddCaption(*this, "LabelGroep", "Groep", lx, 341, lw);
    Egroep = AddField(*this, "Egroep", fx, 338, 34, adm::kGroepLength);
    LabelTl = AddCaption(*this, "LabelTl", "Testleider", lx, 373, lw);
    Etl = AddField(*this, "Etl", fx, 370, 260, adm::kTlLength);

    // Shown only while no form is chosen (see ShowForm); the settings below are only its
    // appearance.
    ZIBversion = Add<TUiRadioGroup>(*this, "ZIBversion", fx, 392, 138, 72);
    ZIBversion->SetCaption("ZIB-versie");
    ZIBversion->Items().Add("A");
    ZIBversion->Items().Add("B");
    ZIBversion->SetColumns(2);
    ZIBversion->SetSpaceEvenly(true);
    ZIBversion->SetStartPos(20, 8);
    ZIBversion->SetVerticalSpacing(5);
    ZIBversion->SetItemHeight(24);
    ZIBversion->SetGroupStyle(gsStandard);
    ZIBversion->SetVisualStyle(vsGradient);
    ZIBversion->SetGradientColorStyle(gcsMSOffice);
    ZIBversion->SetTransparent(true);
    ZIBversion->SetColor(clMoneyGreen);
    ZIBversion->Font().SetName("Arial Rounded MT Bold");
    ZIBversion->Font().SetStyle(fsBold);
    ZIBversion->Font().SetColor(clYellow);
    ZIBversion->Font().SetHeight(24);
    ZIBversion->ItemFont().SetName("Arial Rounded MT Bold");
    ZIBversion->ItemFont().SetStyle(fsBold);
    ZIBversion->ItemFont().SetColor(clAqua);
    ZIBversion->ItemFont().SetHeight(-19);
    ZIBversion->SetItemHotTrack(true);
    ZIBversion->SetItemHotTrackColor(clLime);
    ZIBversion->SetItemHighlightColor(clNavy);
    // Once a form is fixed, VersionLabel and Version take the group's place, showing "A" or "B".
    VersionLabel = AddCaption(*this, "VersionLabel", "ZIB-versie:", lx, 413, lw);
    Version = AddCaption(*this, "Version", "X", fx, 413, 40);
    Version->Font().SetStyle(fsBold);
    Edit3 = Add<TEdit>(*this, "Edit3", 8, 8, 60, 21);
    Edit3->SetVisible(false);

    ButtonNP = Add<TImage>(*this, "ButtonNP", 170, 480, 200, 60);
    ButtonST = Add<TImage>(*this, "ButtonST", 430, 480, 200, 60);
    // ButtonContin shares ButtonST's bounds, and only one of them is visible at a time:
    // WisGegevens shows the start button and ReadyToContinue swaps in the continue button.
    ButtonContin = Add<TImage>(*this, "ButtonContin", 430, 480, 200, 60);
    for (TImage *b : {ButtonNP, ButtonST, ButtonContin})
        b->SetCursor(crHandPoint);
    ButtonExit = Add<TButton>(*this, "ButtonExit", 560, 555, 110, 30);
    ButtonExit->SetCaption("Terug");
    ButtonExit->SetHint("Opslaan en teruggaan");
    ButtonExit->SetShowHint(true);
    Filesave = Add<TButton>(*this, "Filesave", 680, 555, 110, 30);
    Filesave->SetCaption("Opslaan");
    Filesave->SetHint("Bestand opslaan");
    Filesave->SetShowHint(true);
    for (TButton *b : {ButtonExit, Filesave})
        b->SetTabStop(false);

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    // The timer, with interval 500, delays each image button's action; on its tick Deferred calls
    // RunPendingAction.
    LatencyTimer = formparts::AddLatencyTimer(*this, 500);
    Deferred.Bind(LatencyTimer, [this] { RunPendingAction(); });

    // The code edit uses the Code kind; all edits then share Edit1Change, which works out the kind
    // again from the edit.
    Ecode->OnKeyPress = formparts::KeyFilter(adm::TFieldKind::Code);
    Ecode->OnChange = Method(this, &TZIBinvoer::EcodeChange);
    for (TEdit *e : {Egebdag, Egebmnd, Egebjaar}) {
        e->OnKeyPress = formparts::KeyFilter(adm::TFieldKind::Digits);
        e->OnChange = Method(this, &TZIBinvoer::Edit1Change);
    }
    for (TEdit *e : {Eschool, Egroep, Etl}) {
        e->OnKeyPress = formparts::KeyFilter(adm::TFieldKind::Text);
        e->OnChange = Method(this, &TZIBinvoer::Edit1Change);
    }
    RGsekse->OnClick = Method(this, &TZIBinvoer::RGsekseClick);
    // A click in the version group chooses the form; ShowForm also adds mouse-up handlers, so a
    // click on the item already chosen counts too.
    ZIBversion->OnClick = Method(this, &TZIBinvoer::RGversionEnter);
    ButtonST->OnClick = Method(this, &TZIBinvoer::STExecute);
    ButtonNP->OnClick = Method(this, &TZIBinvoer::NPExecute);
    ButtonContin->OnClick = Method(this, &TZIBinvoer::KnContinClick);
    ButtonExit->OnClick = Method(this, &TZIBinvoer::PrevPage);
    Filesave->OnClick = Method(this, &TZIBinvoer::Opslaan1Click);
    OnShow = Method(this, &TZIBinvoer::FormShow);
    // Made last, after all the window's handlers are set, since the fade passes its events on to
    // them.
    AlphaShowHide1 = formparts::AddFade(*this, 180, 255);

    // Adm's notice after saving shows the global message window modally, when it exists.
    Adm.OnSavedNotice = [] {
        if (message)
            message->ShowModal();
    };
    // Adm reads the application title through this callback.
    Adm.Title = [] { return Application()->Title(); };
}

// ------------------------------------------------------------ showing

void TZIBinvoer::FormShow(TObject *)
{
    // Today's date is handed to Adm as the test date before the window is cleared.
    Adm.SetTestDate(Date());
    FormatSettings().DateSeparator = '-';
    FormatSettings().ShortDateFormat = "dd-mm-yyyy";
    AlphaShowHide1->SetActive(true);
    WisGegevens();
    // Row parsing starts again from 0 at each showing.
    Adm.LastParsedRow = 0;
    // Only a resume flag of 1 opens the chosen file; otherwise the window stays empty.
    if (ZIBMAINForm && ZIBMAINForm->ResumeFlag == 1)
        HervatAfname();
}

// Returns the window and its introduction and subtest windows to their start state.
void TZIBinvoer::WisGegevens()
{
    Adm.WisGegevens();
    // Resetting Deferred and PendingAction cancels any action still waiting for its tick.
    Deferred.Reset();
    PendingAction = 0;
    ShowParticulars();
    ShowForm();
    if (Ecode->CanFocus())
        Ecode->SetFocus();
    TZIBMAINForm::SetButtonImage(ButtonNP, "BtnHMoff");
    TZIBMAINForm::SetButtonImage(ButtonST, "BtnSToff");
    ButtonNP->SetEnabled(true);
    ButtonST->SetEnabled(true);
    ButtonST->SetVisible(true);
    ButtonContin->SetEnabled(false);
    ButtonContin->SetVisible(false);
    // Introduction and subtest windows that do not exist are skipped.
    for (TIntroWindow *intro : {static_cast<TIntroWindow *>(FWin), static_cast<TIntroWindow *>(FVin)})
        if (intro)
            intro->Initialiseer();
    for (TSubtestWindow *subtest : Subtests()) {
        subtest->Initialiseer();
        subtest->Deferred.Reset();
    }
}

// The subtest windows that exist, FW first.
std::vector<TSubtestWindow *> TZIBinvoer::Subtests() const
{
    std::vector<TSubtestWindow *> out;
    for (TSubtestWindow *w : {static_cast<TSubtestWindow *>(FWtfase), static_cast<TSubtestWindow *>(FVtfase)})
        if (w)
            out.push_back(w);
    return out;
}

// Swaps the start button for the continue button, shown red, and leaves the back button usable.
void TZIBinvoer::ReadyToContinue()
{
    ButtonST->SetEnabled(false);
    ButtonST->SetVisible(false);
    ButtonContin->SetEnabled(true);
    ButtonContin->SetVisible(true);
    TZIBMAINForm::SetButtonImage(ButtonContin, "BtnTHred");
    ButtonNP->SetEnabled(true);
}

void TZIBinvoer::ShowParticulars()
{
    const adm::TParticulars &p = Adm.P;
    // Under syncing_ the edits' change handlers return at once, so showing writes nothing back and
    // does not call MayContinue.
    syncing_ = true;
    Edits().Show(p);
    RGsekse->SetItemIndex(p.sex);
    Edit3->SetText(Adm.AgeText);
    // The code names the administration's files once they are fixed.
    Ecode->SetReadOnly(Adm.Fixed());
    syncing_ = false;
}

void TZIBinvoer::ShowForm()
{
    // A negative form means none is chosen yet.
    const int form = Adm.P.form;
    // Choosing from here is no choice of the user: the group's click (which
    // a change of ItemIndex raises) must not reach RGversionEnter.
    TNotifyEvent click = std::move(ZIBversion->OnClick);
    ZIBversion->OnClick = nullptr;
    // With no form yet, item 0 ("A") is preselected.
    ZIBversion->SetItemIndex(form < 0 ? 0 : form);
    ZIBversion->OnClick = std::move(click);
    // A radio item reports only a change; a click on the form already
    // chosen confirms that form here.
    for (int i = 0; i < ZIBversion->ItemCount(); ++i) {
        TUiGroupButton *item = ZIBversion->ItemAt(i);
        // A handler is set only on an item that has none, so repeated calls leave one handler per
        // item.
        if (!item->OnMouseUp)
            item->OnMouseUp = [this, item, i](TObject *, TMouseButton b, TShiftState, int x, int y) {
                // Acts only on a left-button release inside the item that is already chosen; a
                // click on the other item goes through the group's OnClick.
                if (b == TMouseButton::mbLeft && ZIBversion->ItemIndex() == i && item->ClientRect().Contains(Point(x, y)))
                    RGversionEnter(ZIBversion);
            };
    }
    // The group is usable only until a form is chosen; after that the caption shows it, "A" for
    // form 0 and "B" for form 1.
    ZIBversion->SetEnabled(form < 0);
    ZIBversion->SetVisible(form < 0);
    Version->SetCaption(form < 0 ? "X" : form == 0 ? "A" : "B");
    VersionLabel->SetVisible(form >= 0);
    Version->SetVisible(form >= 0);
}

void TZIBinvoer::SetFocusTo(adm::TFocus focus) { Edits().Focus(focus); }

formparts::TParticularEdits TZIBinvoer::Edits() const
{
    return {Ecode, Egebdag, Egebmnd, Egebjaar, Eafndag, Eafnmnd, Eafnjaar, Eschool, Egroep, Etl};
}

// ------------------------------------------------------------ editing

void TZIBinvoer::FilterEdit(TEdit *edit)
{
    // The code edit is filtered as Code, the birth-date parts as Digits, and every other edit as
    // Text.
    const adm::TFieldKind kind = edit == Ecode ? adm::TFieldKind::Code
                                 : (edit == Egebdag || edit == Egebmnd || edit == Egebjaar) ? adm::TFieldKind::Digits
                                                                                           : adm::TFieldKind::Text;
    formparts::FilterField(edit, kind, syncing_);
}

void TZIBinvoer::ReadControl(TEdit *edit)
{
    // The test-date edits map to no field and are not copied.
    if (std::string *field = Edits().Field(edit, Adm.P))
        *field = edit->Text();
}

void TZIBinvoer::EcodeChange(TObject *Sender) { Edit1Change(Sender); }

void TZIBinvoer::Edit1Change(TObject *Sender)
{
    auto *edit = dynamic_cast<TEdit *>(Sender);
    if (syncing_ || !edit)
        return;
    // The text is filtered, stored and, when full, moves the focus on; then the start button is
    // checked again.
    FilterEdit(edit);
    ReadControl(edit);
    formparts::NextWhenFull(*this, edit);
    MayContinue();
}

void TZIBinvoer::RGsekseClick(TObject *)
{
    if (syncing_)
        return;
    Adm.P.sex = RGsekse->ItemIndex();
    MayContinue();
}

void TZIBinvoer::RGversionEnter(TObject *)
{
    const int item = ZIBversion->ItemIndex();
    // A click with nothing selected is ignored.
    if (item < 0)
        return;
    ZIBMAINForm->PlayClickSound();
    // The selected index becomes the form; ShowForm then hides the group.
    Adm.P.form = item;
    ShowForm();
    MayContinue();
}

void TZIBinvoer::MayContinue()
{
    if (syncing_)
        return;
    // A birth date that does not apply gives a message and keeps the start button off; a valid one
    // shows the age and lights the start button red; any other result changes nothing on screen.
    const adm::TBirthCheck c = Adm.MayContinue();
    if (c.notApplicable) {
        ShowMessage(adm::kMsgGeboortedatumNvt);
        TZIBMAINForm::SetButtonImage(ButtonST, "BtnSToff");
    } else if (c.valid) {
        Edit3->SetText(Adm.AgeText);
        TZIBMAINForm::SetButtonImage(ButtonST, "BtnSTred");
    }
}

// ------------------------------------------------------------ buttons

void TZIBinvoer::STExecute(TObject *)
{
    // A second click before the tick only hurries the start along.
    if (PendingAction == 2 && Deferred.State() == 1) {
        Deferred.Latency();
        return;
    }
    ZIBMAINForm->PlayClickSound();
    if (ZIBkeuze)
        ZIBkeuze->Hide();
    FormatSettings().DateSeparator = '-';
    FormatSettings().ShortDateFormat = "dd-mm-yyyy";
    Adm.DataPath = ZIBMAINForm->DataPath;
    adm::TStartCheck check;
    // Refused shows Adm's message and focuses the edit it names; Abandoned stops silently; Started
    // goes on to prepare the subtests and introductions.
    switch (Adm.Start(&check)) {
    case adm::TAdministration::TStartResult::Refused:
        MessageDlg(check.message, mtConfirmation, {mbOK});
        SetFocusTo(check.focus);
        return;
    case adm::TAdministration::TStartResult::Abandoned:
        return;
    case adm::TAdministration::TStartResult::Started:
        break;
    }
    ShowParticulars();
    // Both subtests from their first entry, both introductions from part 1.
    if (FWtfase)
        FWtfase->StartAt(1, 0);
    if (FVtfase)
        FVtfase->StartAt(1, 0);
    for (TIntroWindow *intro : {static_cast<TIntroWindow *>(FWin), static_cast<TIntroWindow *>(FVin)})
        if (intro)
            intro->EnableFirstPart();
    // PendingAction 2 opens an introduction on the tick; the back button stays disabled meanwhile.
    PendingAction = 2;
    TZIBMAINForm::SetButtonImage(ButtonST, "BtnSTon");
    ButtonNP->SetEnabled(false);
    Deferred.Latency();
}

void TZIBinvoer::NPExecute(TObject *)
{
    ZIBMAINForm->PlayClickSound();
    // PendingAction 1 returns to the main window, with saving, on the tick.
    PendingAction = 1;
    TZIBMAINForm::SetButtonImage(ButtonNP, "BtnHMon");
    TZIBMAINForm::SetButtonImage(ButtonST, "BtnSToff");
    TZIBMAINForm::SetButtonImage(ButtonContin, "BtnTHoff");
    Deferred.Latency();
}

void TZIBinvoer::PrevPage(TObject *) { BackToMain(true); }

void TZIBinvoer::BackToMain(bool store)
{
    // Saves only when asked, with a code entered and Adm valid.
    if (store && !Ecode->Text().empty() && Adm.Valid)
        Opslaan1Click(this);
    ZIBMAINForm->ZIBMainInitialize();
    TZIBMAINForm::SetButtonImage(ButtonNP, "BtnHMoff");
    ButtonNP->SetEnabled(true);
    ButtonST->SetEnabled(true);
    // The choice window is cancelled, hidden and closed, so none of it stays open.
    if (ZIBkeuze) {
        ZIBkeuze->SetModalResult(mrCancel);
        ZIBkeuze->Hide();
        ZIBkeuze->Close();
    }
    Close();
}

void TZIBinvoer::KnContinClick(TObject *)
{
    // From state 7 on, autosave is turned off, the record saved and the finish window shown, with
    // no deferred action.
    if (Adm.State >= 7) {
        Adm.Autosave = 0;
        Opslaan1Click(this);
        ZIBfinish->ShowModal();
        return;
    }
    // A repeat click while the continue is pending only re-arms the timer, as in STExecute.
    if (PendingAction == 3 && Deferred.State() == 1) {
        Deferred.Latency();
        return;
    }
    if (ZIBkeuze)
        ZIBkeuze->Hide();
    PendingAction = 3;
    ZIBMAINForm->PlayClickSound();
    TZIBMAINForm::SetButtonImage(ButtonContin, "BtnTHon");
    Deferred.Latency();
    // An introduction whose subtest has begun offers "verder".
    if (Adm.ElaatsteFW != "0" && FWin)
        FWin->ShowReturnButtons();
    if (Adm.ELaatsteFV != "0" && FVin)
        FVin->ShowReturnButtons();
    // ContinueReplace runs at once, before the tick opens an introduction.
    Adm.ContinueReplace();
}

void TZIBinvoer::RunPendingAction()
{
    // The number set by the last armed click chooses the action: 1 back to the main window with
    // saving, 2 the first introduction, 3 the introduction of the subtest under way, 4 the fade
    // again; 0 or any other value does nothing.
    switch (PendingAction) {
    case 1:
        BackToMain(true);
        break;
    case 2:
        for (TSubtestWindow *subtest : Subtests())
            subtest->Deferred.Reset();
        // Choice 1 in the choice window opens the FV introduction; any other choice, or no choice
        // window, opens FW.
        if (ZIBkeuze && ZIBkeuze->Keuze == 1)
            FVin->ShowModal();
        else
            FWin->ShowModal();
        break;
    case 3: {
        // ContinueTick names the introduction to open; its otherDone goes to StartAt together with
        // that subtest's stored entry.
        const adm::TContinueStep step = Adm.ContinueTick();
        // The subtest under way goes on from its stored entry.
        if (step.intro == adm::TSubtest::FV && FVtfase)
            FVtfase->StartAt(Adm.EntryFV, step.otherDone);
        else if (step.intro == adm::TSubtest::FW && FWtfase)
            FWtfase->StartAt(Adm.EntryFW, step.otherDone);
        if (step.intro == adm::TSubtest::FV)
            FVin->ShowModal();
        else
            FWin->ShowModal();
        break;
    }
    case 4:
        AlphaShowHide1->SetActive(true);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------ store, resume

void TZIBinvoer::Opslaan1Click(TObject *)
{
    Adm.DataPath = ZIBMAINForm->DataPath;
    // PendingAction 4 makes a later tick only turn the fade back on; this handler does not arm the
    // timer itself.
    PendingAction = 4;
    // LastStore reads NotStored until Adm.Opslaan returns, then holds its result.
    LastStore = adm::TAdministration::TStoreResult::NotStored;
    const auto result = LastStore = Adm.Opslaan();
    // After a backup was stored or cancelled, the caption goes back to the application title.
    if (result == adm::TAdministration::TStoreResult::BackupStored ||
        result == adm::TAdministration::TStoreResult::BackupCancelled)
        SetCaption(Application()->Title());
}

void TZIBinvoer::HervatAfname()
{
    // The file comes from OpenDialog1's last chosen name; with none chosen, nothing happens.
    const std::string path = OpenDialog1->FileName;
    if (path.empty())
        return;
    Adm.DataPath = ZIBMAINForm->DataPath;
    bool resumed = false;
    // A thrown exception is shown and counts as not resumed.
    try {
        resumed = Adm.HervatAfname(path);
    } catch (const Exception &e) {
        // A file gone since it was chosen: said, and the window stays open
        // empty, so that the test leader can go back.
        Application()->ShowException(e);
    }
    if (!resumed) {
        WisGegevens();
        // No subtest is chosen on this road: a start would run on the
        // previous administration's state.
        ButtonST->SetEnabled(false);
        ButtonST->SetVisible(false);
        return;
    }
    ShowParticulars();
    ShowForm();
    // Each subtest resumes from its stored entry, with 0 as the second argument, as at a fresh
    // start.
    if (FWtfase)
        FWtfase->StartAt(Adm.EntryFW, 0);
    if (FVtfase)
        FVtfase->StartAt(Adm.EntryFV, 0);
    // The window then offers continue in place of start.
    ReadyToContinue();
}

void TZIBinvoer::WindowCloseRequested()
{
    // A close request acts like the back button only while that button is enabled and visible, so
    // it saves and returns to the main window; otherwise it is ignored.
    if (ButtonExit->Enabled() && ButtonExit->Visible())
        PrevPage(this);
}
