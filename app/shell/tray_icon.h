// The notification-area icon: added once the engine runs, it stands for the window while the
// window is hidden.
#pragma once

#include "uikit/types.h"

namespace app {

class CMainDlgWnd;

constexpr uikit::UINT TRAY_ICON_ID = 128;
// The icon's events reach the window as this message, the event in lParam.
constexpr uikit::UINT WM_TRAY_NOTIFY = 0x8800;
// The user clicked the icon's balloon.
constexpr uikit::LPARAM NIN_BALLOONUSERCLICK = 0x0405;
constexpr const char* kTrayTooltip = "KORVAN QLX K35 V3.0";

// Adds the icon; without a notification area the phone runs without it.
void AddTrayIcon(CMainDlgWnd& window);
// Hides the window to the icon; where no notification area shows the icon, nothing could bring
// a hidden window back, so it is iconified to the task bar instead.
void HideToTray(CMainDlgWnd& window);
// A left click brings the window to the front, shows a hidden window centred with the dial
// button focused, or restores an iconified one; a right click opens the About/Quit menu; when
// the notification area lets the icon go, a hidden window is iconified to the task bar; any
// other event does nothing.
void OnTrayNotify(CMainDlgWnd& window, uikit::LPARAM event);

}  // namespace app
