// The main window's side of what features reach through the screen header.
#include "app/screen.h"

#include "app/shell/main_window.h"

namespace app {

void SetWindowTimer(CMainDlgWnd& window, WindowTimer id, unsigned period_ms) {
    window.SetTimer(id, period_ms);
}

void KillWindowTimer(CMainDlgWnd& window, WindowTimer id) { window.KillTimer(id); }

uikit::HWND MessageBoxOwner(CMainDlgWnd* window) { return window; }

bool IsEditMode(const CMainDlgWnd& window) { return window.m_editMode; }

void SetEditMode(CMainDlgWnd& window, bool on) { window.m_editMode = on; }

bool IsHardwareTestRunning(const CMainDlgWnd& window) { return window.m_hwTestRunning; }

void SetHardwareTestRunning(CMainDlgWnd& window, bool on) { window.m_hwTestRunning = on; }

}  // namespace app
