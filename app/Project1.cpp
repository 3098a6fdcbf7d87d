#include <QApplication>

#include "Unit1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    Form1 = new TForm1;
    Form1->show();
    const int code = QApplication::exec();
    delete Form1;
    return code;
}
