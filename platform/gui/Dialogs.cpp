/*
 * Every dialog the program shows is built as a TDialogRequest and passed to RunDialog, which hands
 * it to the provider set through SetDialogProvider or, when none is set, to the built-in Qt
 * provider. This covers message boxes, file open and save, printer setup, folder choice and
 * opening a file with the desktop. The front ends (TMessageDialog, MessageDlg, ShowMessage,
 * MessageBox, the dialog classes, SelectDirectory, ShellOpen) fill a request from their own fields
 * and read back the reply. The Qt provider shows each request kind with a modal Qt dialog and
 * turns the clicked button, acceptance or chosen path into a result code. Message buttons get a
 * fixed order, captions and results from shared tables, so every caller's box looks the same.
 */
#include "platform/gui/Dialogs.h"
#include "platform/printing/Printers.h"

#include "platform/core/Files.h"
#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "platform/gui/GuiColor.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>

namespace plat {

namespace {

// Reads the String as UTF-8, which is what QString::fromStdString expects.
QString Q(const String &s) { return QString::fromStdString(s); }

// The index is 1-based; selected is written only when the index falls inside the list. Example:
// "Text|*.txt|All|*.*" with index 2 gives "Text (*.txt);;All (*.*)" and selected "All (*.*)".
QString QtFilter(const String &filter, int index, QString *selected)
{
    QStringList out;
    for (const String &f : NameFilters(filter))
        out << Q(f);
    if (selected && index >= 1 && index <= out.size())
        *selected = out[index - 1];
    return out.join(";;");
}

// The print dialog on the program's printer. It offers no file and no page
// range of the program's own: the report prints whole, through a queue.
bool PrinterSetup()
{
    QPrinter qp;
    // When the printer cannot be prepared, no dialog is shown and the setup counts as cancelled.
    if (!PrepareSetupPrinter(qp))
        return false;
    QPrintDialog dialog(&qp);
    // What a job cannot carry is not offered: the report is one page, and a
    // file would bypass the queue the test leader chose.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    KeepAboveActiveWindow(&dialog);
    // A rejected dialog never reaches TakeSetupPrinter, so the program's printer keeps its
    // settings.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return TakeSetupPrinter(qp);
}

// The answer Escape gives, as the desktop's own message boxes have it: Cancel
// where the box has it, else its only button, else its default answer. The
// buttons carry no role (the order is the framework's), so Qt would find no
// such button of its own and let Escape do nothing. Closing the box's
// window answers the same.
int EscapeResult(const TDialogRequest &r)
{
    // One function serves both MessageBox's ID codes and the dialogs' mr codes, because both name
    // Cancel by the same value.
    static_assert(IDCANCEL == mrCancel, "the system box's Cancel is the dialogs' Cancel");
    for (const TDialogButton &b : r.Buttons)
        if (b.Result == mrCancel)
            return mrCancel;
    // Example: Yes and No with default Yes has no Cancel and two buttons, so Escape answers Yes.
    if (r.Buttons.size() == 1)
        return r.Buttons.front().Result;
    return r.DefaultResult;
}

// The provider that RunDialog falls back to. Each request kind becomes one modal Qt dialog, and
// its outcome becomes a TDialogReply.
class QtDialogs : public TDialogProvider {
public:
    TDialogReply Run(const TDialogRequest &r) override
    {
        switch (r.Kind) {
        case TDialogKind::Message:
            return Message(r);
        case TDialogKind::OpenFile:
        case TDialogKind::SaveFile:
            return File(r);
        case TDialogKind::PrinterSetup: {
            TDialogReply reply;
            reply.Result = PrinterSetup() ? mrOk : mrCancel;
            return reply;
        }
        case TDialogKind::ShellOpen: {
            TDialogReply reply;
            // The path goes through MapPath first. Whether the desktop accepted the URL is the
            // whole answer: mrOk or mrCancel.
            const bool ok = QDesktopServices::openUrl(QUrl::fromLocalFile(Q(MapPath(r.FileName))));
            reply.Result = ok ? mrOk : mrCancel;
            return reply;
        }
        case TDialogKind::Folder: {
            TDialogReply reply;
            // The chooser is parented to the active form's widget when there is one.
            TForm *active = Screen()->ActiveForm();
            const QString dir = QFileDialog::getExistingDirectory(active ? active->Widget() : nullptr, Q(r.Title),
                                                                  Q(MapPath(r.InitialDir)));
            // An empty path means the chooser was cancelled.
            reply.Result = dir.isEmpty() ? mrCancel : mrOk;
            reply.FileName = dir.toStdString();
            return reply;
        }
        }
        // A Kind the switch does not list gets a default-constructed reply.
        return {};
    }

private:
    static TDialogReply Message(const TDialogRequest &r)
    {
        QMessageBox box;
        box.setWindowTitle(Q(r.Caption));
        box.setText(Q(r.Text));
        switch (r.Type) {
        case mtWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case mtError:
            box.setIcon(QMessageBox::Critical);
            break;
        case mtInformation:
            box.setIcon(QMessageBox::Information);
            break;
        case mtConfirmation:
            box.setIcon(QMessageBox::Question);
            break;
        case mtCustom:
            break;
        }
        // Family and size are set separately, so a request with only a size keeps the box's own
        // family.
        if (!r.FontName.empty() || r.FontSize > 0) {
            QFont f = box.font();
            if (!r.FontName.empty())
                f.setFamily(Q(r.FontName));
            if (r.FontSize > 0)
                f.setPointSize(r.FontSize);
            box.setFont(f);
        }
        if (r.TextColor != clDefault)
            box.setStyleSheet("QLabel { color: " + ToQColor(r.TextColor).name() + "; }");
        // Pairs each Qt button with its request result, so the clicked button can be mapped back
        // after exec.
        std::vector<std::pair<QAbstractButton *, int>> buttons;
        const int escape = EscapeResult(r);
        for (const TDialogButton &b : r.Buttons) {
            // ActionRole gives the buttons no accept or reject meaning to Qt, so the default and
            // Escape buttons are set explicitly below. Buttons appear in the request's order.
            QPushButton *pb = box.addButton(Q(b.Caption), QMessageBox::ActionRole);
            buttons.emplace_back(pb, b.Result);
            // When several buttons share a result, the last one added becomes the default or
            // Escape button.
            if (b.Result == r.DefaultResult)
                box.setDefaultButton(pb);
            if (b.Result == escape)
                box.setEscapeButton(pb);
        }
        KeepAboveActiveWindow(&box);
        box.exec();
        TDialogReply reply;
        // CloseResult stands when no listed button was clicked.
        reply.Result = r.CloseResult;
        for (const auto &[button, result] : buttons)
            if (box.clickedButton() == button)
                reply.Result = result;
        return reply;
    }

    static TDialogReply File(const TDialogRequest &r)
    {
        QFileDialog dlg;
        dlg.setWindowTitle(Q(r.Title));
        dlg.setAcceptMode(r.Kind == TDialogKind::SaveFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving accepts any name. Opening demands an existing file only with ofFileMustExist.
        dlg.setFileMode(r.Kind == TDialogKind::SaveFile ? QFileDialog::AnyFile
                        : (r.Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                         : QFileDialog::AnyFile);
        // Qt asks before overwriting only when ofOverwritePrompt is set.
        if (!(r.Options & ofOverwritePrompt))
            dlg.setOption(QFileDialog::DontConfirmOverwrite);
        QString selected;
        // selected stays empty when FilterIndex is out of range, so Qt keeps its first filter.
        const QString filter = QtFilter(r.Filter, r.FilterIndex, &selected);
        if (!filter.isEmpty())
            dlg.setNameFilter(filter);
        if (!selected.isEmpty())
            dlg.selectNameFilter(selected);
        if (!r.InitialDir.empty())
            dlg.setDirectory(Q(MapPath(r.InitialDir)));
        if (!r.FileName.empty())
            dlg.selectFile(Q(MapPath(r.FileName)));
        if (!r.DefaultExt.empty())
            dlg.setDefaultSuffix(Q(r.DefaultExt));
        TDialogReply reply;
        KeepAboveActiveWindow(&dlg);
        // Cancel, or no selection, returns the default reply. Otherwise only the first selected
        // file is returned.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return reply;
        reply.Result = mrOk;
        reply.FileName = dlg.selectedFiles().front().toStdString();
        return reply;
    }
};

// g_provider is null until SetDialogProvider is called; while set, it replaces the Qt dialogs for
// every request.
QtDialogs g_qtDialogs;
TDialogProvider *g_provider = nullptr;

// Keeps the wanted buttons in the order of the fixed list. Duplicates collapse to one, and buttons
// outside the list are dropped. Example: {mbCancel, mbYes} gives {mbYes, mbCancel}.
TMsgDlgButtons InOrder(const TMsgDlgButtons &wanted)
{
    // The framework lays the buttons out in its own order, whatever the caller's.
    TMsgDlgButtons out;
    for (TMsgDlgBtn b : {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll,
                         mbYesToAll, mbHelp, mbClose})
        if (std::find(wanted.begin(), wanted.end(), b) != wanted.end())
            out.push_back(b);
    return out;
}

// mtCustom, and any value the switch does not list, take the application's title.
String TypeCaption(TMsgDlgType t)
{
    switch (t) {
    case mtWarning:
        return "Waarschuwing";
    case mtError:
        return "Fout";
    case mtInformation:
        return "Informatie";
    case mtConfirmation:
        return "Bevestigen";
    case mtCustom:
        break;
    }
    return Application()->Title();
}

} // namespace

// Reads "text|patterns" pairs; an odd last part without patterns is dropped. Example:
// "Images|*.png;*.jpg" gives "Images (*.png *.jpg)", and "Images (*.png *.jpg)|*.png;*.jpg" gives
// the same text unchanged.
std::vector<String> NameFilters(const String &filter)
{
    const QStringList parts = Q(filter).split('|');
    std::vector<String> out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // Qt reads the patterns from the parentheses at the end of the text;
        // a text that already ends with them is shown as it is written.
        const QString suffix = " (" + patterns + ")";
        out.push_back((parts[i].endsWith(suffix) ? parts[i] : parts[i] + suffix).toStdString());
    }
    return out;
}

// Returns the previous provider so a caller can restore it; passing null restores the Qt dialogs.
TDialogProvider *SetDialogProvider(TDialogProvider *provider)
{
    TDialogProvider *old = g_provider;
    g_provider = provider;
    return old;
}

TDialogReply RunDialog(const TDialogRequest &request)
{
    return (g_provider ? g_provider : &g_qtDialogs)->Run(request);
}

// The ampersand marks the mnemonic letter, as Qt reads it in a button's text.
String ButtonCaption(TMsgDlgBtn b)
{
    switch (b) {
    case mbYes:
        return "&Ja";
    case mbNo:
        return "&Nee";
    case mbOK:
        return "OK";
    case mbCancel:
        return "Annuleren";
    case mbAbort:
        return "&Afbreken";
    case mbRetry:
        return "&Opnieuw";
    case mbIgnore:
        return "&Negeren";
    case mbAll:
        return "&Alles";
    case mbNoToAll:
        return "N&ee op alles";
    case mbYesToAll:
        return "Ja op &alles";
    case mbHelp:
        return "&Help";
    case mbClose:
        return "&Sluiten";
    }
    return {};
}

// mbHelp and mbClose return the same result, so a caller cannot tell them apart.
int ButtonResult(TMsgDlgBtn b)
{
    switch (b) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return 8;
    case mbNoToAll:
        return 9;
    case mbYesToAll:
        return 10;
    case mbHelp:
    case mbClose:
        return 11;
    }
    return mrNone;
}

TMessageDialog::TMessageDialog(const String &msg, TMsgDlgType type, const TMsgDlgButtons &buttons)
    : Caption(TypeCaption(type)), Text(msg), Type(type)
{
    // Buttons are reordered before their results and captions are assigned, so Buttons follows the
    // framework's order.
    const TMsgDlgButtons ordered = InOrder(buttons);
    for (TMsgDlgBtn b : ordered)
        Buttons.push_back({ButtonResult(b), ButtonCaption(b)});
    auto has = [&](TMsgDlgBtn b) { return std::find(ordered.begin(), ordered.end(), b) != ordered.end(); };
    // The default is OK, else Yes, else the first button in that order. With no buttons,
    // DefaultResult keeps its member initial value.
    if (has(mbOK))
        DefaultResult = mrOk;
    else if (has(mbYes))
        DefaultResult = mrYes;
    else if (!ordered.empty())
        DefaultResult = ButtonResult(ordered.front());
}

// Returns the first button with that result, or null. The pointer points into Buttons, so it lets
// a caller change a caption before ShowModal, but it is invalid once Buttons grows.
TDialogButton *TMessageDialog::Button(int result)
{
    for (TDialogButton &b : Buttons)
        if (b.Result == result)
            return &b;
    return nullptr;
}

int TMessageDialog::ShowModal()
{
    TDialogRequest r;
    r.Kind = TDialogKind::Message;
    r.Caption = Caption;
    r.Text = Text;
    r.Type = Type;
    r.Buttons = Buttons;
    r.DefaultResult = DefaultResult;
    // Closing the window without a button answers Cancel, even when the box has no Cancel button.
    r.CloseResult = mrCancel;
    r.FontName = FontName;
    r.FontSize = FontSize;
    r.TextColor = TextColor;
    return RunDialog(r).Result;
}

// The fourth argument is ignored.
int MessageDlg(const String &msg, TMsgDlgType type, const TMsgDlgButtons &buttons, int)
{
    return TMessageDialog(msg, type, buttons).ShowModal();
}

void ShowMessage(const String &msg)
{
    // mtCustom adds no icon, and the caption is the application's title.
    TMessageDialog d(msg, mtCustom, {mbOK});
    d.Caption = Application()->Title();
    d.ShowModal();
}

int MessageBox(const String &text, const String &caption, unsigned flags)
{
    // Indexed by the low four bits of the flags. Results are the ID codes, not the mr codes.
    static const std::vector<std::vector<TDialogButton>> kSets = {
        {{IDOK, "OK"}},
        {{IDOK, "OK"}, {IDCANCEL, "Annuleren"}},
        {{IDABORT, "&Afbreken"}, {IDRETRY, "&Opnieuw"}, {IDIGNORE, "&Negeren"}},
        {{IDYES, "&Ja"}, {IDNO, "&Nee"}, {IDCANCEL, "Annuleren"}},
        {{IDYES, "&Ja"}, {IDNO, "&Nee"}},
        {{IDRETRY, "&Opnieuw"}, {IDCANCEL, "Annuleren"}},
    };
    // Bits 0–3 pick the button set, bits 4–7 the icon, bits 8–11 the default button. Example:
    // 0x103 picks set 3 (Yes, No, Cancel) and default index 1, so the default answer is IDNO.
    const unsigned set = flags & 0xF;
    TDialogRequest r;
    r.Kind = TDialogKind::Message;
    r.Caption = caption;
    r.Text = text;
    switch (flags & 0xF0) {
    case MB_ICONSTOP:
        r.Type = mtError;
        break;
    case MB_ICONQUESTION:
        r.Type = mtConfirmation;
        break;
    case MB_ICONWARNING:
        r.Type = mtWarning;
        break;
    case MB_ICONINFORMATION:
        r.Type = mtInformation;
        break;
    default:
        r.Type = mtCustom;
    }
    // A set index past the table gives the OK-only set. A default index past the set's buttons
    // gives its first button.
    r.Buttons = set < kSets.size() ? kSets[set] : kSets[0];
    const size_t def = (flags >> 8) & 0xF;
    r.DefaultResult = r.Buttons[def < r.Buttons.size() ? def : 0].Result;
    // A box without Cancel can only be closed with its one button or not at all.
    r.CloseResult = IDCANCEL;
    // Only the OK-only set answers IDOK on close. Yes/No and Abort/Retry/Ignore answer mrNone.
    // Every other set answers IDCANCEL.
    if (set == MB_OK)
        r.CloseResult = IDOK;
    else if (set == MB_YESNO || set == MB_ABORTRETRYIGNORE)
        r.CloseResult = mrNone;
    return RunDialog(r).Result;
}

// OnShow runs before the dialog and OnClose after it, accepted or not. FileName, FilterIndex and
// the current directory change only on acceptance.
bool TOpenDialog::Execute()
{
    TDialogRequest r;
    r.Kind = Kind();
    r.Title = Title;
    r.Filter = Filter;
    r.FilterIndex = FilterIndex;
    r.DefaultExt = DefaultExt;
    r.InitialDir = InitialDir;
    r.FileName = FileName;
    r.Options = Options;
    if (OnShow)
        OnShow(this);
    const TDialogReply reply = RunDialog(r);
    const bool ok = reply.Result == mrOk && !reply.FileName.empty();
    if (ok) {
        String name = reply.FileName;
        // The extension is added only when the name has none. With DefaultExt "txt", "report"
        // becomes "report.txt", while "report.csv" stays as it is.
        if (!DefaultExt.empty() && ExtractFileExt(name).empty())
            name += "." + DefaultExt;
        FileName = name;
        FilterIndex = reply.FilterIndex;
        // Unless ofNoChangeDir is set, the process's current directory moves to the chosen file's
        // folder.
        if (!(Options & ofNoChangeDir))
            SetCurrentDir(ExtractFilePath(name));
    }
    if (OnClose)
        OnClose(this);
    return ok;
}

bool TPrinterSetupDialog::Execute()
{
    TDialogRequest r;
    r.Kind = TDialogKind::PrinterSetup;
    r.Title = "Printerinstelling";
    if (OnShow)
        OnShow(this);
    // Only an mrOk reply counts as accepted.
    const bool ok = RunDialog(r).Result == mrOk;
    if (OnClose)
        OnClose(this);
    return ok;
}

bool SelectDirectory(const String &caption, const String &root, String &directory)
{
    TDialogRequest r;
    r.Kind = TDialogKind::Folder;
    r.Title = caption;
    // A non-empty directory takes priority over root. On cancel, directory is left as it was.
    r.InitialDir = directory.empty() ? root : directory;
    const TDialogReply reply = RunDialog(r);
    if (reply.Result != mrOk || reply.FileName.empty())
        return false;
    directory = reply.FileName;
    return true;
}

bool ShellOpen(const String &path)
{
    TDialogRequest r;
    r.Kind = TDialogKind::ShellOpen;
    r.Title = "open";
    r.FileName = path;
    // True only when the provider reports mrOk; the Qt provider reports mrOk when the desktop
    // accepted the URL.
    return RunDialog(r).Result == mrOk;
}

} // namespace plat
