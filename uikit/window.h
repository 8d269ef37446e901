// The window wrapper. A window class overrides HandleMessage (its message map) and passes what
// it does not handle to the paint manager and then to CWindowWnd::HandleMessage, the default
// procedure. Messages are delivered synchronously on the GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "uikit/messages.h"
#include "uikit/types.h"

namespace uikit {

class CWindowWnd;
class NativeWindow;
using HWND = CWindowWnd*;

class CWindowWnd {
public:
    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return native_ ? const_cast<CWindowWnd*>(this) : nullptr; }
    operator HWND() const { return GetHWND(); }

    // Creates the window at (x, y) with size (cx, cy) in screen pixels. WM_NCCREATE and WM_CREATE
    // arrive during the call; when WM_CREATE returns -1 the window is destroyed again (with
    // WM_DESTROY, WM_NCDESTROY and OnFinalMessage) and null is returned. With WS_VISIBLE the
    // window is shown after creation. Needs an initialised kit (InitUiKit).
    HWND Create(HWND parent, const std::string& name, std::uint32_t style, std::uint32_t ex_style,
                int x, int y, int cx, int cy);
    // Destroys the window: WM_DESTROY, WM_NCDESTROY, then OnFinalMessage (which may delete this).
    void DestroyWindow();
    // Posts WM_CLOSE.
    void Close();

    // Runs the window's message handler now.
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message for the GUI thread; dropped if the window is gone by then.
    void PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    void ShowWindow(bool show = true, bool take_focus = true);
    // SW_HIDE, SW_SHOW, SW_SHOWNORMAL, SW_RESTORE, SW_SHOWMAXIMIZED, SW_MINIMIZE...
    void ShowWindowCmd(int command);
    bool IsWindowVisible() const;
    bool IsZoomed() const;
    bool IsIconic() const;
    void SetForeground();
    // Centres the window on the work area of the screen, keeping its size.
    void CenterWindow();
    void SetWindowPos(int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int cx, int cy) { SetWindowPos(x, y, cx, cy, SWP_NOZORDER); }
    void ResizeClient(int cx, int cy) { SetWindowPos(0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER); }
    UiRect GetWindowRect() const;  // screen coordinates
    UiRect GetClientRect() const;  // (0, 0, width, height)
    UiPoint ScreenToClient(UiPoint point) const;
    UiPoint ClientToScreen(UiPoint point) const;

    // Window timers: each tick arrives as WM_TIMER with the id in wParam. Setting an id again
    // replaces its period.
    bool SetTimer(UINT id, UINT elapse_ms);
    bool KillTimer(UINT id);

    // Whole-window opacity (255 opaque) where the desktop can show it.
    void SetOpacity(std::uint8_t alpha);
    // Rounds the corners with an ellipse of this size; (0, 0) for square corners.
    void SetRoundCorner(UiSize ellipse);
    void SetMinimumSize(UiSize size);
    void Invalidate(const UiRect& rect);
    void SetTitle(const std::string& title);

    NativeWindow* GetNative() const { return native_.get(); }

protected:
    virtual const char* GetWindowClassName() const = 0;
    virtual const char* GetSuperClassName() const { return nullptr; }
    virtual UINT GetClassStyle() const { return 0; }
    // The message map. This base version is the default procedure: it carries out system
    // commands (maximise, restore, minimise; SC_CLOSE sends WM_CLOSE), destroys the window on
    // WM_CLOSE, answers WM_NCHITTEST with HTCLIENT and everything else with 0.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // After WM_NCDESTROY; the object may delete itself here.
    virtual void OnFinalMessage(HWND hwnd) {}

private:
    std::unique_ptr<NativeWindow> native_;
    std::shared_ptr<bool> alive_;  // lets posted messages see that the window is gone
    bool destroying_ = false;
};

}  // namespace uikit
