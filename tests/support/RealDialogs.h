#pragma once
// The platform's own dialogs instead of the script, while this lives: the
// real Qt boxes and file dialogs, shown modally (offscreen in tests). A step
// queued with WhenShown runs from inside the dialog's own loop on the modal
// window it shows, as a person at the screen would act on it; a window the
// step leaves open is rejected after it, so that a test never hangs on a
// dialog that ignores what the step did.
#include "platform/gui/Dialogs.h"

#include <QTimer>

#include <functional>

class QWidget;

namespace zibor::test {

class TRealDialogs {
public:
    // Not copied (its timer is a QObject): one scope swaps the dialogs.
    TRealDialogs();
    ~TRealDialogs();

    // Runs step on the next modal dialog once it is shown; Ran() stays false
    // when none was.
    void WhenShown(std::function<void(QWidget &dialog)> step);
    // Whether the last step ran, and whether its dialog stayed open after it.
    bool Ran() const { return ran_; }
    bool LeftOpen() const { return leftOpen_; }

    // A key pressed and released where the dialog's keys go: its focus
    // widget, from which an unused key passes up to the dialog.
    static void Press(QWidget &dialog, int qtKey);

private:
    plat::TDialogProvider *scripted_;
    QTimer timer_;
    bool ran_ = false;
    bool leftOpen_ = false;
};

} // namespace zibor::test
