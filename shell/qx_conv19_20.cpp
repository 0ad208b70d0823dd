// Start-up: the window and its message loop; closing the window ends the program.
#include <QApplication>

#include "shell/MainFm.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("qx_conv19_20");
    TMainForm form;
    MainForm = &form;
    form.show();
    const int code = QApplication::exec();
    MainForm = nullptr;
    return code;
}
