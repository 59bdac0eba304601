/*
 * Builds and runs a window that corrects a stored test record: the test person's particulars and,
 * for the two subtests FW and FV, a right-or-wrong choice for each of twelve items. Loading fills
 * Corr from the files and keeps a copy in asLoaded_. Every edit handler writes straight into Corr,
 * guarded by syncing_ so that changes the code itself makes to the controls are not read back.
 * Confirming checks the edits and marks Corr confirmed; closing without that confirmation puts the
 * loaded copy back. Live decides whether birth-date and sex edits call Corr.VervangRegels.
 */
#include "windows/CorrectionWindow.h"

#include "windows/FormParts.h"
#include "windows/MainWindow.h"
#include "controls/UiPanels.h"
#include "controls/UiRadioGroup.h"
#include "platform/core/Dates.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Text.h"
#include "platform/gui/Dialogs.h"

using namespace plat;
using formparts::Add;

// Global pointer to the correction window; null until one is assigned.
Tcorrect *correct = nullptr;

namespace {

// A transparent white label, 16 pixels high, so its text stands on the window's background; form
// owns it and parent holds it.
TLabel *AddText(TForm &form, TWinControl &parent, const std::string &name, const std::string &text, int left,
                int top, int width)
{
    TLabel *l = Add<TLabel>(form, parent, name, left, top, width, 16);
    l->SetTransparent(true);
    l->Font().SetColor(clWhite);
    l->SetCaption(text);
    return l;
}

// An edit of height 21 placed directly on the form; a maxLength of 0 sets no limit, which Eschool
// and Etl use.
TEdit *AddField(TForm &form, const char *name, int left, int top, int width, int maxLength)
{
    TEdit *e = Add<TEdit>(form, name, left, top, width, 21);
    e->SetMaxLength(maxLength);
    return e;
}

// "F" is wrong and shows red, "G" right and dark green.
constexpr TColor kWrong = clRed, kRight = clGreen;

// A confirmation dialog with only an OK button, so it informs rather than asks.
void Confirm(const std::string &text) { MessageDlg(text, mtConfirmation, {mbOK}); }

} // namespace

Tcorrect::Tcorrect(TComponent *owner) : TForm(owner)
{
    TLoadingScope loading(*this);
    // Frame's defaults give a black, borderless window centred on the desktop; the coordinates
    // below assume its 800 x 600 client area.
    formparts::Frame(*this, "correct", "Testgegevens Wijzigen", 800, 600);
    SetDoubleBuffered(true);
    Font().SetName("Tahoma");
    Font().SetSize(8);

    // lx is the label column and fx the field column; from the birth date on, the field rows are
    // 28 pixels apart.
    const int lx = 60, fx = 200;
    LabelCode = AddText(*this, *this, "LabelCode", "Naam proefpersoon", lx, 43, 130);
    Ecode = AddField(*this, "Ecode", fx, 40, 220, adm::kCodeLength);
    LabelSekse = AddText(*this, *this, "LabelSekse", "Geslacht", lx, 75, 130);
    // Item 0 is "Meisje" and item 1 "Jongen"; ShowCorrection and RGsekseClick pass Corr.P.sex
    // straight to and from ItemIndex, so sex is stored as this index.
    RGsekse = Add<TRadioGroup>(*this, "RGsekse", fx, 62, 220, 44);
    RGsekse->Font().SetColor(clWhite);
    RGsekse->Items().Add("Meisje");
    RGsekse->Items().Add("Jongen");
    RGsekse->SetColumns(2);
    LabelGeb = AddText(*this, *this, "LabelGeb", "Geboortedatum", lx, 113, 130);
    Egebdag = AddField(*this, "Egebdag", fx, 110, 28, adm::kDayLength);
    // The day, month and year edits each carry their adm length, so NextWhenFull moves on when one
    // fills.
    Egebmnd = AddField(*this, "Egebmnd", fx + 32, 110, 28, adm::kMonthLength);
    Egebjaar = AddField(*this, "Egebjaar", fx + 64, 110, 44, adm::kYearLength);
    LabelAfn = AddText(*this, *this, "LabelAfn", "Afnamedatum", lx, 141, 130);
    Eafndag = AddField(*this, "Eafndag", fx, 138, 28, adm::kDayLength);
    Eafnmnd = AddField(*this, "Eafnmnd", fx + 32, 138, 28, adm::kMonthLength);
    Eafnjaar = AddField(*this, "Eafnjaar", fx + 64, 138, 44, adm::kYearLength);
    // The test date is shown but not edited: read-only, skipped by Tab and greyed.
    // TParticularEdits::Field maps these edits to no field, so nothing is copied back from them.
    for (TEdit *e : {Eafndag, Eafnmnd, Eafnjaar}) {
        e->SetReadOnly(true);
        e->SetTabStop(false);
        e->SetColor(clBtnFace);
    }
    LabelSchool = AddText(*this, *this, "LabelSchool", "School", lx, 169, 130);
    // No field limit: a loaded text stays whole; typing is kept to twelve.
    Eschool = AddField(*this, "Eschool", fx, 166, 220, 0);
    LabelGroep = AddText(*this, *this, "LabelGroep", "Groep", lx, 197, 130);
    Egroep = AddField(*this, "Egroep", fx, 194, 28, adm::kGroepLength);
    LabelTl = AddText(*this, *this, "LabelTl", "Testleider", lx, 225, 130);
    // Etl, like Eschool, has no MaxLength; LimitText governs its length on each change.
    Etl = AddField(*this, "Etl", fx, 222, 220, 0);

    // The item lists, a row of labels over a row of lists per subtest.
    auto grid = [this](const char *name, int top, std::array<TComboBox *, 12> &lists, const char *prefix) {
        auto *g = Add<TUiGridPanel>(*this, name, 60, top, 671, 66);
        // Twelve fixed 55-pixel columns, 660 pixels, inside the 671-pixel panel; the two
        // percentage rows share the height equally.
        g->ColumnCollection().assign(12, TCellItem{TSizeStyle::ssAbsolute, 55});
        g->RowCollection() = {TCellItem{TSizeStyle::ssPercent, 50}, TCellItem{TSizeStyle::ssPercent, 50},
                              TCellItem{TSizeStyle::ssAuto, 0}};
        g->SetBorderInner(fsFlat);
        g->SetBorderColor(clPurple);
        g->SetBorderWidth(1);
        g->SetGradientDirection(gdBigSquareBox);
        for (int k = 0; k < 12; ++k) {
            auto *label = new TLabel(this);
            label->SetName(std::string(prefix) + "label" + std::to_string(k + 1));
            label->SetParent(g);
            label->SetCaption("Item " + std::to_string(k + 1));
            label->SetAlignment(TAlignment::taCenter);
            g->AddControl(label, k, 0);
            label->SetAlign(TAlign::alClient);
            auto *list = new TComboBox(this);
            list->SetName(std::string(prefix) + "item" + std::to_string(k + 1) + "acc");
            list->SetParent(g);
            // Owner-drawn fixed style; AccuColor sets each list's font colour from its choice.
            list->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
            list->Items().Add("F");
            list->Items().Add("G");
            g->AddControl(list, k, 1);
            list->SetAlign(TAlign::alClient);
            // Every list shares AccuChange, which finds the item by searching both arrays for the
            // sender.
            list->OnChange = Method(this, &Tcorrect::AccuChange);
            lists[k] = list;
        }
        // Realign after all cells are filled lays the controls out in their cells together.
        g->Realign();
        return g;
    };
    FWlabel = AddText(*this, *this, "FWlabel", "FoneemWeglating - testitem goed (G) of fout (F)", 60, 262, 400);
    FWaccGrid = grid("FWaccGrid", 280, FWitemAcc, "FW");
    Label31 = AddText(*this, *this, "Label31", "FoneemVerwisseling - testitem goed (G) of fout (F)", 60, 362, 400);
    FVaccGrid = grid("FVaccGrid", 380, FVitemAcc, "FV");

    // The correction button is an image whose picture is swapped by name through
    // TZIBMAINForm::SetButtonImage; "BtnWZNoff" until clicked.
    CORRbtn = Add<TImage>(*this, "CORRbtn", 430, 470, 200, 60);
    CORRbtn->SetCursor(crHandPoint);
    TZIBMAINForm::SetButtonImage(CORRbtn, "BtnWZNoff");
    ButtonExit = Add<TButton>(*this, "ButtonExit", 660, 555, 110, 30);
    ButtonExit->SetCaption("Sluiten");
    ButtonExit->SetHint("Afdrukvenster sluiten");
    ButtonExit->SetShowHint(true);
    ButtonExit->SetTabStop(false);

    // ZIBversion, ZIBvorm and Edit3 are never shown here, yet ShowCorrection keeps them filled
    // with the form and age text of Corr.
    ZIBversion = Add<TUiRadioGroup>(*this, "ZIBversion", 500, 40, 138, 72);
    ZIBversion->SetCaption("ZIB-versie");
    ZIBversion->Items().Add("A");
    ZIBversion->Items().Add("B");
    ZIBversion->SetEnabled(false);
    ZIBversion->SetVisible(false);
    ZIBvorm = Add<TEdit>(*this, "ZIBvorm", 500, 120, 80, 21);
    Edit3 = Add<TEdit>(*this, "Edit3", 500, 150, 80, 21);
    for (TEdit *e : {ZIBvorm, Edit3})
        e->SetVisible(false);
    // Caption for today's date, filled in FormShow.
    today = AddText(*this, *this, "today", "", 660, 10, 100);

    // Key filters refuse keys as they are typed; the change handlers then filter pasted text, copy
    // the edit into Corr.P and advance the focus.
    Ecode->OnKeyPress = formparts::KeyFilter(adm::TFieldKind::CodeNoBlank);
    Ecode->OnChange = Method(this, &Tcorrect::EcodeChange);
    for (TEdit *e : {Egebdag, Egebmnd, Egebjaar}) {
        e->OnKeyPress = formparts::KeyFilter(adm::TFieldKind::Digits);
        e->OnChange = Method(this, &Tcorrect::EditChange);
    }
    for (TEdit *e : {Eschool, Egroep, Etl})
        e->OnKeyPress = formparts::KeyFilter(adm::TFieldKind::Text);
    // School, group and test leader have separate handlers only so each passes its own edit to
    // FieldChanged; all three use the Text kind.
    Eschool->OnChange = Method(this, &Tcorrect::EschoolChange);
    Etl->OnChange = Method(this, &Tcorrect::EtlChange);
    Egroep->OnChange = Method(this, &Tcorrect::EgroepChange);
    RGsekse->OnClick = Method(this, &Tcorrect::RGsekseClick);
    // Entering the sex group is what turns Live on after a load (see LaadData).
    RGsekse->OnEnter = Method(this, &Tcorrect::RGsekseEnter);
    CORRbtn->OnClick = Method(this, &Tcorrect::CORRbtnClick);
    ButtonExit->OnClick = Method(this, &Tcorrect::ButtonExitClick);
    OnShow = Method(this, &Tcorrect::FormShow);
    OnClose = Method(this, &Tcorrect::FormClose);
}

// ------------------------------------------------------------ showing

void Tcorrect::FormShow(TObject *)
{
    // Maximised: the black window fills the screen, its controls where the
    // 800 x 600 design put them.
    SetBounds(0, 0, Screen()->Width(), Screen()->Height());
    // The separator and format are set before DateToStr, so the caption reads day-month-year with
    // dashes.
    FormatSettings().DateSeparator = '-';
    FormatSettings().ShortDateFormat = "dd-mm-yyyy";
    today->SetCaption(DateToStr(Date()));
    // Clearing first means a load that fails leaves an empty window rather than the previous
    // record.
    WisGegevens();
    // LaadData turns Live off again, so after showing, birth-date and sex edits leave
    // VervangRegels alone until the user enters the sex group.
    Live = true;
    LaadData();
    if (Ecode->CanFocus())
        Ecode->SetFocus();
}

// Empties Corr and redraws the controls from it; the redraw runs under syncing_, so the emptied
// edits write nothing back.
void Tcorrect::WisGegevens()
{
    Corr.WisGegevens();
    ShowCorrection();
    if (Ecode->CanFocus())
        Ecode->SetFocus();
}

// Loads the record named by ViewerKey into Corr, keeps a snapshot for FormClose and reports the
// outcome; the dialogs come after ShowCorrection, so the window already shows whatever was read.
void Tcorrect::LaadData()
{
    // Without a main form, Corr keeps its previous DataPath.
    if (ZIBMAINForm)
        Corr.DataPath = ZIBMAINForm->DataPath;
    Live = false;
    const adm::TCorrection::TLoad r = Corr.LaadData(ViewerKey);
    // The snapshot is taken right after loading and before any edit, so FormClose can undo edits
    // that were not confirmed.
    asLoaded_ = Corr;
    confirmedShowing_ = false;
    ShowCorrection();
    // A missing record gives an error dialog and a damaged one a plain confirmation; any other
    // result shows nothing.
    if (r.result == adm::TCorrection::TLoadResult::Missing)
        MessageDlg(r.message, mtError, {mbOK});
    else if (r.result == adm::TCorrection::TLoadResult::Damaged)
        Confirm(r.message);
}

// Copies Corr onto all controls. syncing_ stays true for the whole pass, so every OnChange and
// OnClick this raises returns at once instead of writing into Corr; because AccuChange is kept
// out, AccuColor is called here for each list.
void Tcorrect::ShowCorrection()
{
    const adm::TParticulars &p = Corr.P;
    syncing_ = true;
    Edits().Show(p);
    RGsekse->SetItemIndex(p.sex);
    ZIBversion->SetItemIndex(p.form);
    // Form 1 shows "B-vorm", form 0 "A-vorm", and any other value an empty text.
    ZIBvorm->SetText(p.form == 1 ? "B-vorm" : p.form == 0 ? "A-vorm" : "");
    Edit3->SetText(Corr.AgeText);
    for (adm::TSubtest s : {adm::TSubtest::FW, adm::TSubtest::FV}) {
        auto &lists = s == adm::TSubtest::FW ? FWitemAcc : FVitemAcc;
        for (int k = 0; k < 12; ++k) {
            // Corr.Items(s) is indexed from 0 here, while SetItem takes item numbers from 1.
            const auto &item = Corr.Items(s)[k];
            lists[k]->SetItemIndex(item.index);
            // A list is disabled when Corr marks its item not enabled, so only enabled items can
            // be changed.
            lists[k]->SetEnabled(item.enabled);
            AccuColor(lists[k]);
        }
    }
    syncing_ = false;
}

// The edits in TParticularEdits member order, built afresh on each call from the window's
// pointers.
formparts::TParticularEdits Tcorrect::Edits() const
{
    return {Ecode, Egebdag, Egebmnd, Egebjaar, Eafndag, Eafnmnd, Eafnjaar, Eschool, Egroep, Etl};
}

// ------------------------------------------------------------ editing

void Tcorrect::FieldChanged(TEdit *edit, adm::TFieldKind kind)
{
    // Returns when the change came from the code itself, through ShowCorrection, LimitText or
    // FilterField.
    if (syncing_)
        return;
    // Refused text, such as a paste, is rewritten first, so only filtered text reaches the steps
    // below.
    formparts::FilterField(edit, kind, syncing_);
    // LimitText must run before the copy into Corr.P, because it takes the previous text from
    // Corr.P as its baseline.
    if (edit == Eschool || edit == Etl)
        LimitText(edit);
    // The test-date edits map to no field, so nothing is copied for them.
    if (std::string *field = Edits().Field(edit, Corr.P))
        *field = edit->Text();
    // Focus moves on only when the edit has a MaxLength and holds the focus.
    formparts::NextWhenFull(*this, edit);
}

// The code edit is filtered as CodeNoBlank.
void Tcorrect::EcodeChange(TObject *) { FieldChanged(Ecode, adm::TFieldKind::CodeNoBlank); }

void Tcorrect::EditChange(TObject *Sender)
{
    // Only TEdit senders are handled; any other sender does nothing.
    auto *edit = dynamic_cast<TEdit *>(Sender);
    if (syncing_ || !edit)
        return;
    FieldChanged(edit, adm::TFieldKind::Digits);
    // With Live on, Corr.VervangRegels runs after the new birth-date text is in Corr.P.
    if (Live)
        Corr.VervangRegels();
}

// adm::LimitCorrText gets the text before the change, the text now and the caret, and decides
// whether the edit must be cut back; nullopt means the change stands.
void Tcorrect::LimitText(TEdit *edit)
{
    // The text before this change: the field follows the edit on every change.
    const std::string &before = edit == Eschool ? Corr.P.school : Corr.P.tl;
    const std::optional<adm::TLimitedText> limited = adm::LimitCorrText(before, edit->Text(), edit->SelStart());
    if (!limited)
        return;
    // Writing back raises another OnChange, which syncing_ makes FieldChanged ignore; the caret
    // goes where LimitCorrText says rather than to the end.
    syncing_ = true;
    edit->SetText(limited->Text);
    edit->SetSelStart(limited->Caret);
    syncing_ = false;
}

void Tcorrect::EschoolChange(TObject *) { FieldChanged(Eschool, adm::TFieldKind::Text); }

void Tcorrect::EtlChange(TObject *) { FieldChanged(Etl, adm::TFieldKind::Text); }

void Tcorrect::EgroepChange(TObject *) { FieldChanged(Egroep, adm::TFieldKind::Text); }

void Tcorrect::RGsekseClick(TObject *)
{
    if (syncing_)
        return;
    // ItemIndex goes into sex unchanged.
    Corr.P.sex = RGsekse->ItemIndex();
    if (Live)
        Corr.VervangRegels();
}

void Tcorrect::RGsekseEnter(TObject *) { Live = true; }

// Index 0 ("F") paints red; index 1 ("G") and no selection (-1) paint green.
void Tcorrect::AccuColor(TComboBox *list) { list->Font().SetColor(list->ItemIndex() == 0 ? kWrong : kRight); }

void Tcorrect::AccuChange(TObject *Sender)
{
    auto *list = dynamic_cast<TComboBox *>(Sender);
    if (syncing_ || !list)
        return;
    // Both arrays are searched; a match at position k stores the choice under item number k + 1.
    // Picking G in FWitemAcc[0] calls SetItem(FW, 1, 1).
    for (adm::TSubtest s : {adm::TSubtest::FW, adm::TSubtest::FV}) {
        const auto &lists = s == adm::TSubtest::FW ? FWitemAcc : FVitemAcc;
        for (int k = 0; k < 12; ++k)
            if (lists[k] == list)
                Corr.SetItem(s, k + 1, list->ItemIndex());
    }
    AccuColor(list);
    // Focus returns to the code edit after each item choice.
    if (Ecode->CanFocus())
        Ecode->SetFocus();
}

// ------------------------------------------------------------ buttons

void Tcorrect::CORRbtnClick(TObject *)
{
    // The date format is set again before this handler does any date work.
    FormatSettings().DateSeparator = '-';
    FormatSettings().ShortDateFormat = "dd-mm-yyyy";
    if (ZIBMAINForm)
        ZIBMAINForm->PlayClickSound();
    TZIBMAINForm::SetButtonImage(CORRbtn, "BtnWZNon");
    // Only both records read make a correction. After a failed load the
    // window is empty: first the code is asked for, as for any empty code;
    // with a code typed in, that the data could not be read.
    if (!Corr.Loaded()) {
        Confirm(adm::CodeEmpty(Corr.P.code) ? adm::kMsgCorrGeenNaam : adm::kMsgCorrNietGelezen);
        if (Ecode->CanFocus())
            Ecode->SetFocus();
        return;
    }
    // Checks the edited particulars against today's date; a failed check carries the message and
    // the edit to focus.
    const adm::TCorrection::TCheck check = Corr.CheckEdits(Date());
    if (!check.ok()) {
        Confirm(check.message);
        Edits().Focus(check.focus);
        return;
    }
    // Edit3 is refreshed with the age text as it stands after the check.
    Edit3->SetText(Corr.AgeText);
    // Only OK commits. Confirmed is set on Corr, confirmedShowing_ keeps FormClose from restoring
    // the snapshot, and OnConfirmed runs if set. Cancel leaves the window open with its edits.
    if (MessageDlg(adm::kMsgCorrVraag, mtConfirmation, {mbOK, mbCancel}) == mrOk) {
        Corr.Confirmed = true;
        confirmedShowing_ = true;
        SetModalResult(mrOk);
        if (OnConfirmed)
            OnConfirmed();
    }
    FormatSettings().ShortDateFormat = "dd-mm-yyyy";
}

// Saves Corr under the main form's data path. On failure the message ends with the file that was
// not stored, and false is returned so the caller can react.
bool Tcorrect::Opslaan1Click(TObject *)
{
    if (ZIBMAINForm)
        Corr.DataPath = ZIBMAINForm->DataPath;
    const adm::TCorrection::TSave s = Corr.Opslaan();
    if (!s.ok)
        Confirm(adm::kMsgCorrNietOpgeslagen + s.failedFile);
    return s.ok;
}

void Tcorrect::ButtonExitClick(TObject *)
{
    if (ZIBMAINForm)
        ZIBMAINForm->PlayClickSound();
    // Close raises FormClose, which decides whether the edits are kept.
    Close();
}

void Tcorrect::FormClose(TObject *, TCloseAction &)
{
    // The correction button goes back to its off picture for the next showing.
    TZIBMAINForm::SetButtonImage(CORRbtn, "BtnWZNoff");
    // Unless the user confirmed, every edit since the load is dropped by restoring the snapshot.
    if (!confirmedShowing_)
        Corr = asLoaded_;
    // OnClosed runs after the restore, so it sees Corr as it is kept.
    if (OnClosed)
        OnClosed();
}
