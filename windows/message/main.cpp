// Shows why the program could not be started, for a start without a terminal
// (from the menu). A program of its own, small and built before the program
// itself, so that a failed build of the program can still be shown in the
// program's own toolkit.
// Usage: zibor-message TITLE TEXT
#include <QApplication>
#include <QMessageBox>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(argv[1]), QString::fromUtf8(argv[2]), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
    return 0;
}
