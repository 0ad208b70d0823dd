#include "run/Interrupt.h"

#include "db/Encoding.h"
#include "db/Error.h"
#include "platform/System.h"

namespace qx {

std::string InstallInterruptHandlers() {
    const std::error_code ec = os::InstallStopHandlers();
    if (!ec) return {};
    return ToCp1251("Не удалось перехватить Ctrl+C и сигналы остановки: остановленная так конвертация оборвётся "
                    "сразу, без отчёта (обе базы останутся как были). Конвертация может идти.\r") +
           SystemErrorText(ec);
}

int InterruptSignal() { return os::StopRequested(); }
void RequestInterrupt(int signal) { os::RequestStop(signal); }
void ClearInterrupt() { os::ClearStopRequest(); }
int InterruptExitCode() { return os::StopExitCode(os::StopRequested()); }

void ThrowIfInterrupted() {
    const int signal = os::StopRequested();
    if (signal == 0) return;
    // What became of the old database is known only at the run's end, which says it.
    throw Error(ToCp1251("Конвертация прервана сигналом ") + os::StopName(signal) + ".");
}

}  // namespace qx
