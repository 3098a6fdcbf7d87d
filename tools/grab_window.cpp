// Renders the main window to a PNG without a display, for the pictures in docs/:
//
//   QT_QPA_PLATFORM=offscreen grab_window OUTPUT.png [BITS R S]
//
// With BITS, R and S the inputs are filled and "Генерировать P" is pressed first; the picture is
// taken once the run has found its P (choose values that succeed, e.g. 64 2 1).
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdio>

#include "Application.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2 && arguments.size() != 5) {
        std::fprintf(stderr, "usage: grab_window OUTPUT.png [BITS R S]\n");
        return 2;
    }
    application.Initialize();
    application.CreateForm(Form1);
    Form1->show();
    if (arguments.size() == 5) {
        Form1->Edit1->setText(arguments[2]);
        Form1->Edit3->setText(arguments[3]);
        Form1->Edit4->setText(arguments[4]);
        Form1->Button2->click();
    }
    TApplication::ProcessMessages();
    if (!Form1->grab().save(arguments[1])) {
        std::fprintf(stderr, "grab_window: cannot write %s\n", qPrintable(arguments[1]));
        return 1;
    }
    return 0;
}
