// The main window's message map.
#include "app/shell/about_box.h"
#include "app/accounts/account_delete.h"
#include "app/accounts/account_registration.h"
#include "app/accounts/account_status_line.h"
#include "app/accounts/default_account_choice.h"
#include "app/directory/directory_row_actions.h"
#include "app/history/history_row_actions.h"
#include "app/shell/window_zones.h"
#include "app/calling/key_input.h"
#include "app/calling/key_tone.h"
#include "app/shell/main_window.h"
#include "app/shell/popup_menus.h"
#include "app/shell/right_panels.h"
#include "app/screen.h"
#include "app/audio/sound_levels.h"
#include "app/store/system_settings.h"
#include "app/calling/talk_time.h"
#include "app/shell/tray_icon.h"
#include "uikit/kit.h"

namespace app {

uikit::LRESULT CMainDlgWnd::PassOn(uikit::UINT msg, uikit::WPARAM wParam, uikit::LPARAM lParam) {
    uikit::LRESULT result = 0;
    if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

uikit::LRESULT CMainDlgWnd::HandleMainWindowMessage(uikit::UINT msg, uikit::WPARAM wParam,
                                                    uikit::LPARAM lParam) {
    uikit::LRESULT result = 0;
    switch (msg) {
        case uikit::WM_CREATE:
            return OnCreate();
        case uikit::WM_DESTROY:
            // Whatever destroys the window, the phone saves and ends with it.
            ShutDownPhone();
            uikit::PostQuitMessage(0);
            break;
        case uikit::WM_SIZE:
            OnSize();
            break;
        case uikit::WM_GETMINMAXINFO:
            OnGetMinMaxInfo(reinterpret_cast<uikit::MINMAXINFO*>(lParam));
            break;
        case uikit::WM_CONTEXTMENU:
            ShowTrayMenu(*this);
            break;
        case WM_TRAY_NOTIFY:
            OnTrayNotify(*this, lParam);
            break;
        case uikit::WM_NCCALCSIZE:  // the whole window is client area
        case uikit::WM_NCPAINT:     // nothing is drawn outside the kit
            return 0;
        case uikit::WM_NCHITTEST:
            return OnNcHitTest(lParam);
        case uikit::WM_NCACTIVATE:
            // Let deactivation proceed; there is no frame to draw either way.
            return wParam == 0 ? 1 : 0;
        case uikit::WM_COMMAND:
            if (HandleCommand(uikit::LOWORD(wParam))) return 0;
            break;
        case uikit::WM_SYSCOMMAND:
            return OnSysCommand(wParam, lParam);
        case uikit::WM_KEYDOWN:
            if (OnKeyDown(static_cast<int>(wParam), uikit::GetKeyState(uikit::VK_SHIFT) < 0)) return 0;
            break;
        case uikit::WM_TIMER:
            if (HandleTimer(static_cast<uikit::UINT>(wParam))) return 0;
            break;
        case uikit::WM_MOUSEWHEEL:
            if (OnMouseWheel(wParam, lParam, &result)) return result;
            break;
        default:
            break;
    }
    return PassOn(msg, wParam, lParam);
}

bool CMainDlgWnd::HandleTimer(uikit::UINT id) {
    switch (id) {
        case TIMER_STARTUP:
            OnStartupTick();
            return true;
        case TIMER_TALK_TIME:
            OnTalkTimeTick();
            return true;
        case TIMER_STATUS:
            OnStatusTick();
            ReleaseFinishedKeyTone();
            return true;
        case TIMER_REREGISTER:
            OnReregisterTick();
            return true;
        case TIMER_DELETE_HISTORY:
            OnDeleteHistoryTick(*this);
            return true;
        case TIMER_DELETE_CONTACT:
            OnDeleteContactTick(*this);
            return true;
        case TIMER_LEVEL_METER:
            OnLevelMeterTick();
            return true;
        case TIMER_DELETE_ACCOUNT:
            OnDeleteAccountTick(*this);
            return true;
        default:
            return false;
    }
}

bool CMainDlgWnd::HandleCommand(unsigned id) {
    if (OnAccountMenuCommand(id)) return true;
    switch (id) {
        case IDM_ABOUT:
            ShowAboutBox(*this);
            return true;
        case IDM_QUIT:
            QuitApp();
            return true;
        default:
            return false;
    }
}

uikit::LRESULT CMainDlgWnd::OnNcHitTest(uikit::LPARAM lParam) {
    const uikit::UiPoint point =
        ScreenToClient({uikit::GET_X_LPARAM(lParam), uikit::GET_Y_LPARAM(lParam)});
    const HitTestFrame frame{GetClientRect(), m_pm.GetSizeBox(), m_pm.GetCaptionRect(), IsZoomed()};
    return HitTestMainWindow(frame, point, [this](uikit::UiPoint at) {
        uikit::CControlUI* control = m_pm.FindControl(at);
        return control ? control->GetClass() : std::string();
    });
}

void CMainDlgWnd::OnSize() {
    const uikit::UiSize corner = m_pm.GetRoundCorner();
    if (IsIconic() || (corner.cx == 0 && corner.cy == 0)) return;
    SetRoundCorner(corner);
}

void CMainDlgWnd::OnGetMinMaxInfo(uikit::MINMAXINFO* info) {
    if (!info) return;
    const uikit::UiRect work = uikit::GetWorkArea();
    info->ptMaxPosition = {work.left, work.top};
    info->ptMaxSize = {work.Width(), work.Height()};
}

uikit::LRESULT CMainDlgWnd::OnSysCommand(uikit::WPARAM wParam, uikit::LPARAM lParam) {
    if (wParam == uikit::SC_CLOSE) {
        QuitApp();
        return 0;
    }
    const bool was_zoomed = IsZoomed();
    const uikit::LRESULT result = CWindowWnd::HandleMessage(uikit::WM_SYSCOMMAND, wParam, lParam);
    const bool zoomed = IsZoomed();
    if (zoomed != was_zoomed) {
        if (m_maxBtn) m_maxBtn->SetVisible(!zoomed);
        if (m_restoreBtn) m_restoreBtn->SetVisible(zoomed);
    }
    return result;
}

bool CMainDlgWnd::OnMouseWheel(uikit::WPARAM wParam, uikit::LPARAM lParam, uikit::LRESULT* result) {
    const uikit::UiPoint point =
        ScreenToClient({uikit::GET_X_LPARAM(lParam), uikit::GET_Y_LPARAM(lParam)});
    uikit::CControlUI* browser = m_pm.FindControl("ie");
    if (!browser || !browser->IsVisible() || !browser->GetPos().Contains(point)) return false;
    *result = CWindowWnd::HandleMessage(uikit::WM_MOUSEWHEEL, wParam, lParam);
    return true;
}

}  // namespace app
