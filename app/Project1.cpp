#include "Application.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);
    application.Initialize();
    application.CreateForm(Form1);  // builds the Blum modulus before the window is shown
    application.Run();
    return 0;
}
