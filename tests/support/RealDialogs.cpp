#include "tests/support/RealDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace zibor::test {

TRealDialogs::TRealDialogs() : scripted_(plat::SetDialogProvider(nullptr)) { timer_.setSingleShot(true); }

TRealDialogs::~TRealDialogs() { plat::SetDialogProvider(scripted_); }

void TRealDialogs::WhenShown(std::function<void(QWidget &dialog)> step)
{
    ran_ = leftOpen_ = false;
    timer_.disconnect();
    // The program may handle messages on its way to the dialog (a click
    // sound starting), so the step waits, a message at a time, until a dialog
    // is on top of the modal stack. The timer belongs to this object: a step
    // whose dialog never came dies with it instead of acting later.
    QObject::connect(&timer_, &QTimer::timeout, [this, step = std::move(step)] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            timer_.start(0);
            return;
        }
        ran_ = true;
        step(*dialog);
        if (dialog->isVisible()) {
            leftOpen_ = true;
            dialog->reject();
        }
    });
    timer_.start(0);
}

void TRealDialogs::Press(QWidget &dialog, int qtKey)
{
    QWidget *target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    const QString text = qtKey == Qt::Key_Escape ? QString(QChar(27))
                         : qtKey == Qt::Key_Return ? QString(QChar('\r'))
                                                   : QString();
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

} // namespace zibor::test
