#include "run/Interrupt.h"

#include "db/Encoding.h"
#include "db/Error.h"
#include "platform/System.h"

namespace qx {

std::string InstallInterruptHandlers() {
    // What is left to say once a second request ends the program without waiting for the run's end.
    os::SetStopAtOnceText(
        "\nПовторный сигнал остановки: программа завершена сразу, не дожидаясь конца конвертации. "
        "Сервер сам откатит её работу: строки старой базы останутся как были, новая база данных — свежей. "
        "Генераторы старой базы, которые конвертация подняла, останутся поднятыми: ключей, уже выданных "
        "другим программам, они не выдадут снова.\n");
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
