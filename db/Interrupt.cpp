#include "db/Interrupt.h"

#include <csignal>
#include <cstring>
#include <ibase.h>
#include <string>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"

namespace qx {

namespace {

volatile std::sig_atomic_t requestedSignal = 0;

void OnSignal(int signal) {
    if (requestedSignal == 0) requestedSignal = signal;
}

// The client library shuts every attachment down on SIGINT/SIGTERM unless a callback refuses;
// the run then could not roll the old database back, so signal shutdowns are refused.
int RefuseSignalShutdown(const int reason, const int, void*) { return reason == fb_shutrsn_signal ? 1 : 0; }

}  // namespace

void InstallInterruptHandlers() {
    UseUtf8FileNames();  // before the library's first use
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The library's own handlers, installed on first attach, pass the signal on to ours.
    ISC_STATUS_ARRAY status;
    if (fb_shutdown_callback(status, RefuseSignalShutdown, fb_shut_confirmation, nullptr) != 0)
        throw Error(ToCp1251("Не удалось перехватить сигналы остановки клиента Firebird"));
}

int InterruptSignal() { return requestedSignal; }
void RequestInterrupt(int signal) { OnSignal(signal); }
void ClearInterrupt() { requestedSignal = 0; }

void ThrowIfInterrupted() {
    const int signal = requestedSignal;
    if (signal == 0) return;
    const std::string name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : std::to_string(signal);
    throw Error(ToCp1251("Конвертация прервана сигналом ") + name +
                ToCp1251(".\rБаза данных Tarvik 1 осталась без изменений."));
}

}  // namespace qx
