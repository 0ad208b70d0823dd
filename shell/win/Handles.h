#pragma once
// Owners for the handles the window creates; a child window needs none, its parent destroys it.
#include <windows.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace qx::win {

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;

// A top-level window, destroyed with its owner unless the system has destroyed it first (the owner's
// window procedure calls Forget when it sees WM_NCDESTROY).
class OwnedWindow {
public:
    OwnedWindow() = default;
    ~OwnedWindow() {
        if (const HWND window = std::exchange(handle_, nullptr)) DestroyWindow(window);
    }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;
    HWND Get() const { return handle_; }
    void Own(HWND window) { handle_ = window; }
    void Forget() { handle_ = nullptr; }

private:
    HWND handle_ = nullptr;
};

// A screen DC for measuring, released when done.
class ScreenDc {
public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc() {
        if (dc_) ReleaseDC(nullptr, dc_);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

// A font selected into a DC for as long as this lives.
class SelectedFont {
public:
    SelectedFont(HDC dc, HFONT font) : dc_(dc), previous_(SelectObject(dc, font)) {}
    ~SelectedFont() { SelectObject(dc_, previous_); }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace qx::win
