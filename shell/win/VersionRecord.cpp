/*
 * Reads strings from a file's version record through the Win32 version API and finds the running
 * program's path; both functions report failure as an empty string.
 */
#include "shell/win/VersionRecord.h"

#include <windows.h>

#include <winver.h>

#include <cwchar>
#include <vector>

namespace qx::win {

std::wstring VersionString(const std::wstring& file, const wchar_t* name) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<unsigned char> record(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, record.data())) return {};

    struct Translation {
        WORD language, codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length) ||
        !translations || length < sizeof(Translation))
        return {};

    // The string table is named by the language and code page in hexadecimal: "041904e3".
    std::wstring path = L"\\StringFileInfo\\";
    // Four digits for each half, high nibble first and zeros kept: language 0x0419 gives "0419",
    // code page 1251 (0x04E3) gives "04e3".
    for (const WORD part : {translations[0].language, translations[0].codePage})
        for (int shift = 12; shift >= 0; shift -= 4) path += L"0123456789abcdef"[(part >> shift) & 0xF];
    path += L"\\";
    path += name;
    wchar_t* value = nullptr;
    length = 0;
    if (!VerQueryValueW(record.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return {};
    // value points into record, so the text must be copied out before that buffer is freed on
    // return.
    return std::wstring(value, wcsnlen(value, length));  // the length may count the terminator
}

std::wstring OwnFile() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A result equal to the buffer size means a truncated path; a smaller one is the length
        // without the terminator.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);  // a long path: cut short, ask again
    }
}

}  // namespace qx::win
