/* Shared by the forwarding library's two files. */
#ifndef QX_FORWARD_H
#define QX_FORWARD_H

#include <stdint.h>

/* Argument lists of 0 to 7 words: every argument of these entry points (pointers, shorts, ints) takes
   one word, on i386 in the same stack place for stdcall and cdecl; on x86_64 the compiler moves each
   from Windows' registers to Linux's, and the callee reads only a narrow argument's own bits. */
#define QX_ARGS0 void
#define QX_ARGS1 uintptr_t a1
#define QX_ARGS2 QX_ARGS1, uintptr_t a2
#define QX_ARGS3 QX_ARGS2, uintptr_t a3
#define QX_ARGS4 QX_ARGS3, uintptr_t a4
#define QX_ARGS5 QX_ARGS4, uintptr_t a5
#define QX_ARGS6 QX_ARGS5, uintptr_t a6
#define QX_ARGS7 QX_ARGS6, uintptr_t a7
#define QX_NAMES0
#define QX_NAMES1 a1
#define QX_NAMES2 QX_NAMES1, a2
#define QX_NAMES3 QX_NAMES2, a3
#define QX_NAMES4 QX_NAMES3, a4
#define QX_NAMES5 QX_NAMES4, a5
#define QX_NAMES6 QX_NAMES5, a6
#define QX_NAMES7 QX_NAMES6, a7

/* The Linux client installs its own SIGINT and SIGTERM handlers on its first use and shuts the engine
   down from a thread of its own on a signal; the Windows client does neither. Calls go between these
   two, which put wine's handlers back: a signal becomes the console event Windows would send.
   (Measured: a SIGINT sent to the wine process with the engine loaded leaves the engine spinning at the
   next drop, with or without this; tests stop programs by Ctrl+C typed into their console.) */
struct qx_signals;
struct qx_signals* qx_keep_signals(void);
void qx_restore_signals(struct qx_signals* kept);

#endif
