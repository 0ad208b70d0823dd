#pragma once
// The modal box that asks for the login a server refused, drawn with the Win32 API: the text saying who
// refused whom, the user name, the password (masked, empty, with the focus), «ОК» and «Отмена»; Enter
// and Esc as in any dialog.
#include <windows.h>

#include <string>

#include "platform/SecretText.h"

namespace qx::win {

// Shows the box over `owner` (disabled meanwhile) in `font`, its metrics those at 96 dpi grown to `dpi`.
// True for «ОК», with what was typed in `userName` and `password`. Either way the password field is
// emptied, and what was read from it overwritten, before the box goes.
bool AskLogin(HWND owner, HFONT font, int dpi, const std::wstring& text, std::wstring& userName,
              SecretText& password);

}  // namespace qx::win
