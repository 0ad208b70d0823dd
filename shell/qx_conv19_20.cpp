// Start-up: the window and its message loop; closing the window ends the program.
#include <QApplication>

#include "db/Encoding.h"
#include "platform/System.h"
#include "run/Interrupt.h"
#include "shell/core/MessageText.h"
#include "shell/MainFm.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("qx_conv19_20");
    // After the toolkit has set the locale, before any database. A window has no console: Ctrl+C and
    // signals reach it only when started from a terminal, which then shows the warning.
    if (const std::string warning = qx::InstallInterruptHandlers(); !warning.empty())
        qx::os::Console(qx::os::Stream::Err) << qx::ToUtf8(qx::WithLineBreaks(warning)) << std::endl;
    TMainForm form;
    MainForm = &form;
    form.show();
    const int code = QApplication::exec();
    MainForm = nullptr;
    return code;
}
