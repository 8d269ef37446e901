#include "app/shell/tray_icon.h"

#include "app/shell/main_window.h"
#include "app/shell/popup_menus.h"
#include "app/screen.h"
#include "platform/shell.h"

namespace app {

namespace {

// The program's icon in the skin, the picture the hidden system-menu button wears.
constexpr const char* kTrayPicture = "default.png";

void BringBackWindow(CMainDlgWnd& window) {
    if (window.IsIconic()) return window.ShowWindowCmd(uikit::SW_RESTORE);
    if (window.IsWindowVisible()) return window.SetForeground();
    // The window keeps its size, so an open panel stays open beside it.
    window.CenterWindow();
    window.ShowWindowCmd(uikit::SW_SHOWNORMAL);
    if (uikit::CControlUI* dial = FindControl("btn_dial")) {
        dial->SetFocus();
        dial->Invalidate();
    }
}

bool IconShown(const CMainDlgWnd& window) {
    return window.m_trayIcon && window.m_trayIcon->IsEmbedded();
}

// The notification area went away (the panel ended or crashed) while the window was hidden
// to it: the window goes to the task bar, where it can be found.
void RescueHiddenWindow(CMainDlgWnd& window) {
    if (window.IsWindowVisible() || IconShown(window)) return;
    window.ShowWindow(true, false);
    window.ShowWindowCmd(uikit::SW_MINIMIZE);
}

}  // namespace

void AddTrayIcon(CMainDlgWnd& window) {
    uikit::TrayIconParams params;
    params.owner = &window;
    params.id = TRAY_ICON_ID;
    params.callback_message = WM_TRAY_NOTIFY;
    params.tooltip = kTrayTooltip;
    params.icon_png = uikit::CPaintManagerUI::LoadResource(kTrayPicture).value_or("");
    window.m_trayIcon = platform::CreateTrayIcon(params);
}

void HideToTray(CMainDlgWnd& window) {
    if (IconShown(window)) return window.ShowWindow(false);
    window.ShowWindowCmd(uikit::SW_MINIMIZE);
}

void OnTrayNotify(CMainDlgWnd& window, uikit::LPARAM event) {
    switch (event) {
        case uikit::WM_LBUTTONDOWN:
        case NIN_BALLOONUSERCLICK:
            BringBackWindow(window);
            break;
        case uikit::WM_RBUTTONUP:
            ShowTrayMenu(window);
            break;
        case uikit::TRAY_EMBEDDING_CHANGED:
            RescueHiddenWindow(window);
            break;
        default:
            break;
    }
}

}  // namespace app
