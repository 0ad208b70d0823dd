// Start-up: the window and its message loop; closing the window ends the program.
#include <QApplication>

#include "run/Interrupt.h"
#include "shell/MainFm.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("qx_conv19_20");
    qx::InstallInterruptHandlers();  // after the toolkit has set the locale, before any database
    TMainForm form;
    MainForm = &form;
    form.show();
    const int code = QApplication::exec();
    MainForm = nullptr;
    return code;
}
