#include "uikit/window.h"

#include <algorithm>

#include "uikit/backend.h"
#include "uikit/kit.h"

namespace uikit {

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() {
    if (alive_) *alive_ = false;
}

HWND CWindowWnd::Create(HWND parent, const std::string& name, std::uint32_t style,
                        std::uint32_t ex_style, int x, int y, int cx, int cy) {
    Backend* backend = ActiveBackend();
    if (!backend || native_) return nullptr;
    WindowCreateParams params;
    params.title = name;
    params.rect = {x, y, x + cx, y + cy};
    params.parent = parent;
    native_ = backend->CreateNativeWindow(*this, params);
    if (!native_) return nullptr;
    alive_ = std::make_shared<bool>(true);
    HandleMessage(WM_NCCREATE, 0, 0);
    if (HandleMessage(WM_CREATE, 0, 0) == -1) {
        DestroyWindow();
        return nullptr;
    }
    MINMAXINFO info{};
    HandleMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (info.ptMinTrackSize.x > 0 || info.ptMinTrackSize.y > 0) {
        native_->SetMinSize({info.ptMinTrackSize.x, info.ptMinTrackSize.y});
    }
    UiRect client = GetClientRect();
    HandleMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM_XY(client.Width(), client.Height()));
    if (style & WS_VISIBLE) ShowWindow(true, true);
    return this;
}

void CWindowWnd::DestroyWindow() {
    if (!native_ || destroying_) return;
    destroying_ = true;
    HandleMessage(WM_DESTROY, 0, 0);
    HandleMessage(WM_NCDESTROY, 0, 0);
    native_.reset();
    if (alive_) *alive_ = false;
    alive_.reset();
    destroying_ = false;
    OnFinalMessage(this);
}

void CWindowWnd::Close() { PostMessage(WM_CLOSE); }

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return HandleMessage(msg, wParam, lParam);
}

void CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<bool> alive = alive_;
    if (!alive) return;
    PostToUiThread([this, alive, msg, wParam, lParam] {
        if (*alive) HandleMessage(msg, wParam, lParam);
    });
}

void CWindowWnd::ShowWindow(bool show, bool take_focus) {
    if (native_) native_->Show(show, take_focus);
}

void CWindowWnd::ShowWindowCmd(int command) {
    if (!native_) return;
    switch (command) {
        case SW_HIDE:
            native_->Show(false, false);
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            native_->Restore();
            native_->Show(true, true);
            break;
        case SW_SHOWMAXIMIZED:
            native_->Show(true, true);
            native_->Maximize();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            native_->Minimize();
            break;
        default:
            native_->Show(true, true);
    }
}

bool CWindowWnd::IsWindowVisible() const { return native_ && native_->IsShown(); }
bool CWindowWnd::IsZoomed() const { return native_ && native_->IsMaximized(); }
bool CWindowWnd::IsIconic() const { return native_ && native_->IsMinimized(); }

void CWindowWnd::SetForeground() {
    if (native_) native_->Raise();
}

void CWindowWnd::CenterWindow() {
    if (!native_) return;
    const UiRect work = GetWorkArea();
    const UiRect rect = native_->GetRect();
    // A window larger than the work area is made to fit, so no edge of it is off screen.
    const int width = std::min(rect.Width(), work.Width());
    const int height = std::min(rect.Height(), work.Height());
    SetWindowPos(work.left + (work.Width() - width) / 2, work.top + (work.Height() - height) / 2, width,
                 height, SWP_NOZORDER);
}

void CWindowWnd::SetWindowPos(int x, int y, int cx, int cy, UINT flags) {
    if (!native_) return;
    UiRect rect = native_->GetRect();
    if (flags & SWP_NOMOVE) {
        x = rect.left;
        y = rect.top;
    }
    if (flags & SWP_NOSIZE) {
        cx = rect.Width();
        cy = rect.Height();
    }
    bool resized = cx != rect.Width() || cy != rect.Height();
    native_->SetRect({x, y, x + cx, y + cy});
    if (resized) HandleMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM_XY(cx, cy));
    if (flags & SWP_SHOWWINDOW) native_->Show(true, false);
    if (flags & SWP_HIDEWINDOW) native_->Show(false, false);
}

UiRect CWindowWnd::GetWindowRect() const { return native_ ? native_->GetRect() : UiRect{}; }

UiRect CWindowWnd::GetClientRect() const {
    UiRect rect = GetWindowRect();
    return {0, 0, rect.Width(), rect.Height()};
}

UiPoint CWindowWnd::ScreenToClient(UiPoint point) const {
    UiRect rect = GetWindowRect();
    return {point.x - rect.left, point.y - rect.top};
}

UiPoint CWindowWnd::ClientToScreen(UiPoint point) const {
    UiRect rect = GetWindowRect();
    return {point.x + rect.left, point.y + rect.top};
}

bool CWindowWnd::SetTimer(UINT id, UINT elapse_ms) {
    if (!native_) return false;
    native_->SetTimer(id, elapse_ms);
    return true;
}

bool CWindowWnd::KillTimer(UINT id) {
    if (!native_) return false;
    native_->KillTimer(id);
    return true;
}

void CWindowWnd::SetOpacity(std::uint8_t alpha) {
    if (native_) native_->SetOpacity(alpha);
}

void CWindowWnd::SetRoundCorner(UiSize ellipse) {
    if (native_) native_->SetRoundCorner(ellipse);
}

void CWindowWnd::SetMinimumSize(UiSize size) {
    if (native_) native_->SetMinSize(size);
}

void CWindowWnd::Invalidate(const UiRect& rect) {
    if (native_) native_->Invalidate(rect);
}

void CWindowWnd::SetTitle(const std::string& title) {
    if (native_) native_->SetTitle(title);
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_MAXIMIZE:
                    if (native_) native_->Maximize();
                    break;
                case SC_RESTORE:
                    if (native_) native_->Restore();
                    break;
                case SC_MINIMIZE:
                    if (native_) native_->Minimize();
                    break;
                case SC_CLOSE:
                    SendMessage(WM_CLOSE);
                    break;
            }
            return 0;
        case WM_CLOSE:
            DestroyWindow();
            return 0;
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_NCACTIVATE:
            return 1;
        default:
            return 0;
    }
}

}  // namespace uikit
