/* Attach and create: the Windows program names the database file as Windows does (a drive, maybe
   after host: or host/port:, in the ANSI code page or in UTF-8 when the parameters say so); the Linux
   client needs the Unix path. Wine's own wine_get_unix_file_name maps drives, case and relative
   names exactly as the program's file functions see them. The Unix path is UTF-8; a client told
   nothing takes it in the process's own encoding, which run_under_wine.sh keeps UTF-8. */
#include "forward.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

extern uintptr_t isc_attach_database(QX_ARGS6);
extern uintptr_t isc_create_database(QX_ARGS7);

enum { dpb_version1 = 1, dpb_utf8_filename = 77 };

/* Whether the parameter block says the file name is UTF-8 (version 1 blocks: tag, one-byte length). */
static int utf8_name(const unsigned char* dpb, int length) {
    int i = 1;
    if (!dpb || length < 1 || dpb[0] != dpb_version1) return 0;
    while (i < length) {
        const unsigned char tag = dpb[i];
        if (tag == dpb_utf8_filename) return 1;
        if (i + 1 >= length) break;
        i += 2 + dpb[i + 1];
    }
    return 0;
}

/* Where the file name starts: after host: or host/port: ([v6 address]: too); a drive letter's colon
   is not a host's. */
static size_t path_start(const char* name) {
    const char* colon;
    const char* from = name;
    if (name[0] && name[1] == ':') return 0;
    if (name[0] == '\\' && name[1] == '\\') return 0;
    if (name[0] == '[') {
        from = strchr(name, ']');
        if (!from) return 0;
    }
    colon = strchr(from, ':');
    if (!colon || memchr(name, '\\', (size_t)(colon - name))) return 0;
    return (size_t)(colon - name) + 1;
}

/* Wine's answer goes through the prefix's drive links (.../dosdevices/c:/...), whose colon the client
   would take for a host's; the real path has none. A file still to be created: its folder's real path. */
static char* real_path(const char* path) {
    char* real = realpath(path, NULL);
    const char* slash;
    char* folder;
    char* result;
    if (real) return real;
    slash = strrchr(path, '/');
    if (!slash || slash == path) return strdup(path);
    folder = strndup(path, (size_t)(slash - path));
    real = folder ? realpath(folder, NULL) : NULL;
    free(folder);
    if (!real) return strdup(path);
    result = malloc(strlen(real) + strlen(slash) + 1);
    if (result) {
        strcpy(result, real);
        strcat(result, slash);
    }
    free(real);
    return result;
}

/* The name with its path part as a Unix path (UTF-8); null when it cannot be mapped. */
static char* unix_name(const char* name, int utf8) {
    const size_t start = path_start(name);
    const char* path = name + start;
    WCHAR* wide;
    char* wine_path;
    char* unix_path;
    char* result;
    int count;
    if (!*path || path[0] == '/') return strdup(name);
    /* A bare name after a host is an alias on that server. */
    if (start && !strpbrk(path, "\\/:")) return strdup(name);
    count = MultiByteToWideChar(utf8 ? CP_UTF8 : CP_ACP, 0, path, -1, NULL, 0);
    if (count <= 0) return NULL;
    wide = malloc(sizeof(WCHAR) * (size_t)count);
    if (!wide) return NULL;
    MultiByteToWideChar(utf8 ? CP_UTF8 : CP_ACP, 0, path, -1, wide, count);
    wine_path = wine_get_unix_file_name(wide);
    free(wide);
    if (!wine_path) return NULL;
    unix_path = real_path(wine_path);
    HeapFree(GetProcessHeap(), 0, wine_path);
    if (!unix_path) return NULL;
    result = malloc(start + strlen(unix_path) + 1);
    if (result) {
        memcpy(result, name, start);
        strcpy(result + start, unix_path);
    }
    free(unix_path);
    return result;
}

/* The name as a C string: a length of 0 means it ends with a zero byte. */
static char* plain_name(uintptr_t length, uintptr_t name) {
    const size_t n = (unsigned short)length ? (unsigned short)length : strlen((const char*)name);
    char* copy = malloc(n + 1);
    if (copy) {
        memcpy(copy, (const char*)name, n);
        copy[n] = 0;
    }
    return copy;
}

enum { isc_arg_gds = 1, isc_arg_string = 2, isc_arg_end = 0, isc_random = 335544382 };

/* A status vector for a name that cannot be mapped, as the client reports an unusable file name. */
static uintptr_t unusable(uintptr_t status) {
    intptr_t* vector = (intptr_t*)status;
    vector[0] = isc_arg_gds;
    vector[1] = isc_random;
    vector[2] = isc_arg_string;
    vector[3] = (intptr_t)"the test client library found no Unix path for this file name";
    vector[4] = isc_arg_end;
    return (uintptr_t)isc_random;
}

uintptr_t __stdcall qx_isc_attach_database(uintptr_t status, uintptr_t length, uintptr_t name,
                                           uintptr_t db, uintptr_t dpb_length, uintptr_t dpb) {
    char* given = plain_name(length, name);
    char* mapped = given ? unix_name(given, utf8_name((const unsigned char*)dpb, (short)dpb_length)) : NULL;
    uintptr_t result;
    struct qx_signals* kept;
    free(given);
    if (!mapped) return unusable(status);
    kept = qx_keep_signals();
    result = isc_attach_database(status, 0, (uintptr_t)mapped, db, dpb_length, dpb);
    qx_restore_signals(kept);
    free(mapped);
    return result;
}

uintptr_t __stdcall qx_isc_create_database(uintptr_t status, uintptr_t length, uintptr_t name,
                                           uintptr_t db, uintptr_t dpb_length, uintptr_t dpb,
                                           uintptr_t type) {
    char* given = plain_name(length, name);
    char* mapped = given ? unix_name(given, utf8_name((const unsigned char*)dpb, (short)dpb_length)) : NULL;
    uintptr_t result;
    struct qx_signals* kept;
    free(given);
    if (!mapped) return unusable(status);
    kept = qx_keep_signals();
    result = isc_create_database(status, 0, (uintptr_t)mapped, db, dpb_length, dpb, type);
    qx_restore_signals(kept);
    free(mapped);
    return result;
}
