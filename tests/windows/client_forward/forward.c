/* A test-only fbclient.dll (or gds32.dll) for wine: stdcall entry points, as ibase.h declares them
   for Windows, that call the same cdecl entry points of Debian's i386 libfbclient.so.2. */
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

/* fb_shutdown_callback passes its callback on as it is: ibase.h declares FB_SHUTDOWN_CALLBACK without
   ISC_EXPORT, so it is cdecl on Windows as on Linux and the Linux client can call it directly. (The
   client calls it at fb_shutdown and at exit; the signal shutdown that calls it from a thread of the
   client's own does not happen here, since wine's signal handlers are put back.) */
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
#define QX_CLIENT_ENTRY(name, words, client, need, file) QX_FORWARD_##file(name, words)
#include "db/ClientEntryPoints.h"
