#include "shell/win/LoginBox.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "shell/win/Handles.h"

namespace qx::win {

namespace {

constexpr wchar_t kBoxTitle[] = L"qx_conv19_20";  // as the program's other boxes
constexpr int kTextId = 101, kUserId = 102, kPasswordId = 103;

// What the box is given and gives back, for its dialog procedure.
struct LoginBoxState {
    HFONT font;
    int dpi;
    const std::wstring& text;
    std::wstring& userName;
    SecretText& password;
};

std::wstring TextOf(HWND control) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The password field's text into `password`; the field is emptied, its own buffer first overwritten
// by blanks of the same length, and the copies read on the way are wiped.
void TakePassword(HWND field, SecretText& password) {
    const int length = GetWindowTextLengthW(field);
    std::vector<wchar_t> typed(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(field, typed.data(), length + 1);
    SetWindowTextW(field, std::wstring(static_cast<size_t>(length), L' ').c_str());
    SetWindowTextW(field, L"");
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, typed.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(std::max(bytes, 0)), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, typed.data(), length, utf8.data(), bytes, nullptr, nullptr);
    password = utf8;
    WipeText(utf8);
    WipeBytes(typed.data(), typed.size() * sizeof(wchar_t));
}

void Layout(HWND box, const LoginBoxState& state) {
    const auto scaled = [&](int pixels) { return MulDiv(pixels, state.dpi, 96); };
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto make = [&](DWORD exStyle, const wchar_t* kind, const wchar_t* text, DWORD style, int x, int y, int w,
                          int h, int id) {
        const HWND control = CreateWindowExW(exStyle, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, box,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
        return control;
    };
    // The text wraps in a column of fixed width; its height is what the lines take in the font.
    const int margin = scaled(12), width = scaled(320), gap = scaled(8);
    RECT textRect = {0, 0, width, 0};
    {
        const ScreenDc screen;
        const SelectedFont selected(screen.Get(), state.font);
        DrawTextW(screen.Get(), state.text.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    }
    int y = margin;
    // Made in tab order: the user name, the password, «ОК», «Отмена».
    make(0, WC_STATICW, state.text.c_str(), SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, margin, y, width,
         textRect.bottom, kTextId);
    y += textRect.bottom + margin;
    const int labelWidth = scaled(90), fieldLeft = margin + labelWidth + scaled(6), fieldWidth = margin + width - fieldLeft;
    const int fieldHeight = scaled(20), labelDown = scaled(3);
    make(0, WC_STATICW, L"Пользователь:", SS_LEFT | SS_NOPREFIX, margin, y + labelDown, labelWidth, scaled(13), 0);
    make(WS_EX_CLIENTEDGE, WC_EDITW, state.userName.c_str(), WS_TABSTOP | ES_AUTOHSCROLL, fieldLeft, y, fieldWidth,
         fieldHeight, kUserId);
    y += fieldHeight + gap;
    make(0, WC_STATICW, L"Пароль:", SS_LEFT | SS_NOPREFIX, margin, y + labelDown, labelWidth, scaled(13), 0);
    const HWND password = make(WS_EX_CLIENTEDGE, WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, fieldLeft,
                               y, fieldWidth, fieldHeight, kPasswordId);
    y += fieldHeight + margin;
    const int buttonWidth = scaled(75), buttonHeight = scaled(23);
    const int cancelLeft = margin + width - buttonWidth;
    make(0, WC_BUTTONW, L"ОК", WS_TABSTOP | BS_DEFPUSHBUTTON, cancelLeft - gap - buttonWidth, y, buttonWidth,
         buttonHeight, IDOK);
    make(0, WC_BUTTONW, L"Отмена", WS_TABSTOP | BS_PUSHBUTTON, cancelLeft, y, buttonWidth, buttonHeight, IDCANCEL);
    y += buttonHeight + margin;
    SendMessageW(box, DM_SETDEFID, IDOK, 0);

    // The frame around that client area, centred over the owner and kept inside the work area.
    RECT frame = {0, 0, margin + width + margin, y};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(box, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(box, GWL_EXSTYLE)));
    const int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    RECT owner = {}, work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    if (!GetWindow(box, GW_OWNER) || !GetWindowRect(GetWindow(box, GW_OWNER), &owner)) owner = work;
    const auto within = [](long at, long low, long high) { return static_cast<int>(std::max(low, std::min(at, high))); };
    const int left = within((owner.left + owner.right - frameWidth) / 2, work.left, work.right - frameWidth);
    const int top = within((owner.top + owner.bottom - frameHeight) / 2, work.top, work.bottom - frameHeight);
    SetWindowPos(box, nullptr, left, top, frameWidth, frameHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    SetFocus(password);
}

INT_PTR CALLBACK LoginBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(box, DWLP_USER, lParam);
        SetWindowTextW(box, kBoxTitle);
        Layout(box, *reinterpret_cast<LoginBoxState*>(lParam));
        return FALSE;  // the focus is where Layout put it
    }
    auto* state = reinterpret_cast<LoginBoxState*>(GetWindowLongPtrW(box, DWLP_USER));
    if (!state || message != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    if (id == IDOK) {
        state->userName = TextOf(GetDlgItem(box, kUserId));
        TakePassword(GetDlgItem(box, kPasswordId), state->password);
        EndDialog(box, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {  // the button, Esc or the close box
        SecretText dropped;
        TakePassword(GetDlgItem(box, kPasswordId), dropped);
        EndDialog(box, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

bool AskLogin(HWND owner, HFONT font, int dpi, const std::wstring& text, std::wstring& userName,
              SecretText& password) {
    // A template with no controls (they are made in WM_INITDIALOG, in pixels as the main window's):
    // style, extended style, no items, place and size, then no menu, the dialog class and an empty title.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    alignas(4) WORD dialog[12] = {LOWORD(style), HIWORD(style)};
    LoginBoxState state{font, dpi, text, userName, password};
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialog),
                                                   owner, LoginBoxProc, reinterpret_cast<LPARAM>(&state));
    return result == IDOK;
}

}  // namespace qx::win
