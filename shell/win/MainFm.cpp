#include "shell/win/MainFm.h"

#include <commctrl.h>

#include <system_error>

#include "platform/WideText.h"
#include "shell/core/MessageText.h"
#include "shell/win/LoginBox.h"
#include "shell/win/VersionRecord.h"

namespace qx::win {

namespace {

constexpr wchar_t kFormClass[] = L"TMainForm";
constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kBoxTitle[] = L"qx_conv19_20";  // the program's name
constexpr int kMoveId = 100;                      // btnMove's control id

// Core text (Windows-1251, "\r" between lines) as Windows controls take it: UTF-16, "\r\n" between lines.
std::wstring ScreenText(const std::string& cp1251) {
    std::string text;
    for (const char c : WithLineBreaks(cp1251)) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return os::ToWideLenient(text, os::CodePage::Cp1251);
}

// A box's text: its long lines broken first, a path between its folders, so that the box never
// breaks a folder's name at a blank nor grows past the screen. Wine's message box holds a line of 176
// dialog units, some 260 pixels of its 8-point font, where Russian text takes about 6 pixels a letter:
// 40 letters leave room for the wide ones. (Windows' own box is wider.)
std::wstring BoxScreenText(const std::string& cp1251) { return ScreenText(BoxLines(cp1251, 40)); }

[[noreturn]] void ThrowLastError(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// Panel1 only holds the controls: the button's click goes on to the form.
LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) return SendMessageW(GetParent(panel), message, wParam, lParam);
    return DefWindowProcW(panel, message, wParam, lParam);
}

// The help text is only read: Tab, Enter and Esc do in it what they do in the rest of the window
// (a multi-line edit would keep them for itself).
LRESULT CALLBACK MemoProc(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_GETDLGCODE) return DefSubclassProc(memo, message, wParam, lParam) & ~DLGC_WANTALLKEYS;
    if (message == WM_NCDESTROY) RemoveWindowSubclass(memo, MemoProc, 0);
    return DefSubclassProc(memo, message, wParam, lParam);
}

void RegisterClasses(HINSTANCE instance, WNDPROC formProc) {
    static const bool registered = [&] {
        const INITCOMMONCONTROLSEX controls = {static_cast<DWORD>(sizeof(INITCOMMONCONTROLSEX)),
                                               ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW form = {};
        form.cbSize = sizeof form;
        form.lpfnWndProc = formProc;
        form.hInstance = instance;
        form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        form.lpszClassName = kFormClass;
        WNDCLASSEXW panel = form;
        panel.lpfnWndProc = PanelProc;
        panel.lpszClassName = kPanelClass;
        if (!RegisterClassExW(&form) || !RegisterClassExW(&panel)) ThrowLastError("RegisterClassExW");
        return true;
    }();
    (void)registered;
}

}  // namespace

TMainForm::TMainForm(int showCommand) : workingFolder(std::filesystem::current_path()) {
    // The layout is in pixels at 96 dpi; on a larger setting everything grows with the text.
    {
        const ScreenDc screen;
        if (const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSY); dpi > 0) dpi_ = dpi;
    }
    // Cyrillic glyphs whatever the system's code page: the texts are Russian.
    font_.reset(CreateFontW(-Scaled(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                            L"MS Sans Serif"));
    if (!font_) ThrowLastError("CreateFontW");

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterClasses(instance, WindowProc);
    // A dialog's fixed frame, without minimise and maximise, centred on the desktop's work area.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_APPWINDOW;
    RECT frame = {0, 0, Scaled(454), Scaled(287)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int left = work.left + (work.right - work.left - width) / 2;
    const int top = work.top + (work.bottom - work.top - height) / 2;
    if (!CreateWindowExW(exStyle, kFormClass, L"", style, left, top, width, height, nullptr, nullptr, instance, this))
        ThrowLastError("CreateWindowExW");

    CreateControls();
    FormCreate();
    ShowWindow(window_.Get(), showCommand);
    UpdateWindow(window_.Get());
    focus_ = btnMove;
    SetFocus(btnMove);
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateControls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto make = [&](DWORD exStyle, const wchar_t* kind, const wchar_t* text, DWORD style, int x, int y, int w,
                          int h, HWND parent, int id = 0) {
        const HWND control =
            CreateWindowExW(exStyle, kind, text, WS_CHILD | WS_VISIBLE | style, Scaled(x), Scaled(y), Scaled(w),
                            Scaled(h), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        if (!control) ThrowLastError("CreateWindowExW");
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        return control;
    };
    // Made in tab order: the panel with the button first, then the help text.
    Panel1 = make(WS_EX_CONTROLPARENT, kPanelClass, L"", 0, 0, 230, 454, 57, window_.Get());
    Label1 = make(0, WC_STATICW, L"Таблица", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 16, 16, 50, 13, Panel1);
    lblName = make(0, WC_STATICW, L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 72, 16, 240, 13, Panel1);
    Label2 = make(0, WC_STATICW, L"Счетчик", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 16, 32, 50, 13, Panel1);
    lblCount = make(0, WC_STATICW, L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 72, 32, 240, 13, Panel1);
    btnMove = make(0, WC_BUTTONW, L"Конвертировать", WS_TABSTOP | BS_DEFPUSHBUTTON, 320, 16, 121, 25, Panel1, kMoveId);
    // In the free strip under the labels and the button, so that neither moves.
    barProgress = make(0, PROGRESS_CLASSW, L"", 0, 16, 49, 425, 6, Panel1);
    SendMessageW(barProgress, PBM_SETRANGE32, 0, 100);
    // No scroll bars: the lines wrap, and all sixteen fit.
    Memo = make(WS_EX_CLIENTEDGE, WC_EDITW, L"", WS_TABSTOP | ES_MULTILINE | ES_READONLY, 0, 0, 454, 230, window_.Get());
    SetWindowSubclass(Memo, MemoProc, 0, 0);
    step_.label = lblName;
    counter_.label = lblCount;
}

void TMainForm::FormCreate() {
    flow_.Create(os::FromWideLenient(VersionString(OwnFile(), L"FileVersion"), os::CodePage::Cp1251));
}

int TMainForm::Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

LRESULT CALLBACK TMainForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TMainForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        created->window_.Own(window);
    }
    auto* form = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->window_.Forget();
        form->focus_ = nullptr;
        form->Panel1 = form->Label1 = form->lblName = form->Label2 = form->lblCount = nullptr;
        form->btnMove = form->barProgress = form->Memo = nullptr;
        form->step_.label = form->counter_.label = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->OnMessage(message, wParam, lParam);
}

LRESULT TMainForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kMoveId && HIWORD(wParam) == BN_CLICKED) btnMoveClick();
        return 0;
    case DM_GETDEFID:  // Enter anywhere in the window presses the button
        return MAKELRESULT(kMoveId, DC_HASDEFID);
    case WM_CTLCOLORSTATIC:  // a read-only edit asks as a label does
        if (reinterpret_cast<HWND>(lParam) == Memo) {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_ACTIVATE:  // the focus goes back where it was, as in a dialog
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(window_.Get(), focus)) focus_ = focus;
        }
        break;
    case WM_SETFOCUS:
        if (focus_) SetFocus(focus_);
        return 0;
    case WM_CLOSE:  // not while a run holds the databases
        if (flow_.MayClose()) DestroyWindow(window_.Get());
        return 0;
    }
    return DefWindowProcW(window_.Get(), message, wParam, lParam);
}

void TMainForm::Dispatch(MSG& message) {
    if (window_.Get() && IsDialogMessageW(window_.Get(), &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void TMainForm::btnMoveClick() { flow_.Convert(workingFolder, phases); }

void TMainForm::ShowProgress(const std::string& stepText) {
    step_.text = stepText;
    step_.changed = true;
    ShowLabel(step_);
    if (lblName) RedrawWindow(lblName, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void TMainForm::SetStepLabel(const std::string& text) {
    if (text == step_.text) return;
    step_.text = text;
    step_.changed = true;
}

void TMainForm::SetCounter(const std::string& text) {
    if (text == counter_.text) return;
    counter_.text = text;
    counter_.changed = true;
}

void TMainForm::ProcessMessages() {
    ShowChangedLabels();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {  // for the loop outside the run
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        Dispatch(message);
    }
}

void TMainForm::ShowChangedLabels() {
    ShowLabel(step_);
    ShowLabel(counter_);
}

void TMainForm::ShowLabel(LabelText& label) {
    if (!label.changed || !label.label) return;
    SetWindowTextW(label.label, ScreenText(label.text).c_str());
    label.changed = false;
}

void TMainForm::Beep() { MessageBeep(MB_OK); }

void TMainForm::ShowAttributeError(const std::string& text) {
    MessageBoxW(window_.Get(), BoxScreenText(text).c_str(), kBoxTitle, MB_OK);
}

void TMainForm::SetProgress(int percent) {
    if (barProgress) SendMessageW(barProgress, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void TMainForm::SetCaption(const std::string& text) {
    if (window_.Get()) SetWindowTextW(window_.Get(), ScreenText(text).c_str());
}

void TMainForm::SetHelpText(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\r" : "") + lines[i];
    if (Memo) SetWindowTextW(Memo, ScreenText(text).c_str());
}

void TMainForm::EnableButton(bool enabled) {
    if (!btnMove) return;
    EnableWindow(btnMove, enabled);
    if (enabled) {
        ShowChangedLabels();  // the run's last texts, now that it has ended
        focus_ = btnMove;
        SetFocus(btnMove);
    }
}

void TMainForm::ShowErrorBox(const std::string& text) {
    MessageBoxW(window_.Get(), BoxScreenText(text).c_str(), kBoxTitle, MB_OK | MB_ICONERROR);
}

void TMainForm::ShowSuccessBox(const std::string& text) {
    MessageBoxW(window_.Get(), BoxScreenText(text).c_str(), kBoxTitle, MB_OK | MB_ICONINFORMATION);
}

bool TMainForm::AskLogin(const std::string& text, Login& login) {
    std::wstring userName = os::ToWideLenient(login.userName, os::CodePage::Utf8);
    SecretText password;
    if (!win::AskLogin(window_.Get(), font_.get(), dpi_, ScreenText(text), userName, password)) return false;
    login.userName = os::FromWideLenient(userName, os::CodePage::Utf8);
    login.password = password;
    return true;
}

void TMainForm::Close() {
    if (window_.Get()) DestroyWindow(window_.Get());
}

int RunMessageLoop(TMainForm& form) {
    MSG message;
    while (form.Handle()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);  // asked to quit
        if (got < 0) return 1;
        form.Dispatch(message);
    }
    return 0;
}

}  // namespace qx::win
