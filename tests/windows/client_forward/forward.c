/* A test-only fbclient.dll (or gds32.dll) for wine: entry points in Windows' convention, as ibase.h
   declares them for Windows (stdcall on i386), that call the same entry points of Debian's
   libfbclient.so.2 of the same arch in Linux's. */
#include "forward.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>

struct qx_signals {
    struct sigaction interrupt, terminate;
};

/* Set once the client has installed its handlers and wine's are back: later calls pay nothing. */
static volatile int settled;

struct qx_signals* qx_keep_signals(void) {
    struct qx_signals* kept;
    if (settled) return NULL;
    kept = malloc(sizeof *kept);
    if (!kept) return NULL;
    sigaction(SIGINT, NULL, &kept->interrupt);
    sigaction(SIGTERM, NULL, &kept->terminate);
    return kept;
}

static int changed(int signal, const struct sigaction* before) {
    struct sigaction now;
    sigaction(signal, NULL, &now);
    return now.sa_handler != before->sa_handler || now.sa_flags != before->sa_flags;
}

void qx_restore_signals(struct qx_signals* kept) {
    if (!kept) return;
    if (changed(SIGINT, &kept->interrupt) || changed(SIGTERM, &kept->terminate)) {
        sigaction(SIGINT, &kept->interrupt, NULL);
        sigaction(SIGTERM, &kept->terminate, NULL);
        settled = 1;
    }
    free(kept);
}

#define QX_FORWARD_NO_FILE_NAME(name, words)                        \
    extern uintptr_t name(QX_ARGS##words);                          \
    uintptr_t __stdcall qx_##name(QX_ARGS##words) {                 \
        struct qx_signals* kept = qx_keep_signals();                \
        const uintptr_t result = name(QX_NAMES##words);             \
        qx_restore_signals(kept);                                   \
        return result;                                              \
    }
/* Written out in file_names.c: Windows file names become Unix ones. */
#define QX_FORWARD_FILE_NAME(name, words)
/* Written out below. */
#define QX_FORWARD_CALLBACK(name, words)
#define QX_CLIENT_ENTRY(name, words, client, need, file) QX_FORWARD_##file(name, words)
#include "db/ClientEntryPoints.h"

/* ibase.h declares FB_SHUTDOWN_CALLBACK without ISC_EXPORT, so the program's callback is cdecl: the
   Linux one on i386, but Windows' own convention on x86_64. The client gets a function of ours that
   calls it that way. (The client calls it at fb_shutdown and at exit; the signal shutdown that calls it
   from a thread of the client's own does not happen here, since wine's signal handlers are put back.) */
typedef int(__cdecl* qx_windows_shutdown)(int reason, int mask, void* arg);
struct qx_shutdown_call {
    qx_windows_shutdown callback;
    void* arg;
};

static int qx_shutdown(int reason, int mask, void* arg) {
    const struct qx_shutdown_call* call = arg;
    return call->callback(reason, mask, call->arg);
}

extern uintptr_t fb_shutdown_callback(uintptr_t status, int (*callback)(int, int, void*), int mask, void* arg);

uintptr_t __stdcall qx_fb_shutdown_callback(uintptr_t status, uintptr_t callback, uintptr_t mask, uintptr_t arg) {
    /* Kept as long as the client keeps the callback: to the end of the process. */
    struct qx_shutdown_call* call = malloc(sizeof *call);
    struct qx_signals* kept;
    uintptr_t result;
    if (!call) abort();
    call->callback = (qx_windows_shutdown)callback;
    call->arg = (void*)arg;
    kept = qx_keep_signals();
    result = fb_shutdown_callback(status, callback ? qx_shutdown : NULL, (int)mask, call);
    qx_restore_signals(kept);
    return result;
}
