// The phone's one window. Its state beyond the control tree lives in process-wide tables.
#pragma once

#include <memory>

#include "app/screen.h"
#include "uikit/backend.h"
#include "uikit/notify.h"
#include "uikit/paint_manager.h"
#include "uikit/window.h"

namespace app {

constexpr const char* kMainWindowTitle = "KORVAN QLX K35";
constexpr uikit::UINT kClassStyleDoubleClicks = 8;

// Menu commands that reach the window as WM_COMMAND.
constexpr unsigned IDM_ABOUT = 301;
constexpr unsigned IDM_QUIT = 302;

class CMainDlgWnd : public uikit::CWindowWnd, public uikit::INotifyUI {
public:
    uikit::CPaintManagerUI m_pm;
    bool m_editMode = false;
    bool m_hwTestRunning = false;
    uikit::CControlUI* m_closeBtn = nullptr;
    uikit::CControlUI* m_maxBtn = nullptr;
    uikit::CControlUI* m_restoreBtn = nullptr;
    uikit::CControlUI* m_minBtn = nullptr;
    std::unique_ptr<uikit::TrayIcon> m_trayIcon;

    void Notify(uikit::TNotifyUI& msg) override { DispatchNotify(msg); }
    void DispatchNotify(uikit::TNotifyUI& msg);

    // The body of the window procedure: the message map.
    uikit::LRESULT HandleMainWindowMessage(uikit::UINT msg, uikit::WPARAM wParam, uikit::LPARAM lParam);
    // Asks the quit question and on Yes shuts the phone down and ends the message loop.
    void QuitApp();
    // The quit without the question, for the end of the desktop session or a kill.
    void QuitWithoutAsking();
    // Shows the panel numbered g_requestedPanel.
    void ShowRightPanel();

protected:
    const char* GetWindowClassName() const override { return "UIMainFrame"; }
    uikit::UINT GetClassStyle() const override { return kClassStyleDoubleClicks; }
    uikit::LRESULT HandleMessage(uikit::UINT msg, uikit::WPARAM wParam, uikit::LPARAM lParam) override {
        return HandleMainWindowMessage(msg, wParam, lParam);
    }
    void OnFinalMessage(uikit::HWND hwnd) override;

private:
    // Gives a message to the kit and then to the default procedure.
    uikit::LRESULT PassOn(uikit::UINT msg, uikit::WPARAM wParam, uikit::LPARAM lParam);
    int OnCreate();
    void InitSoftphone();
    void OnStartupTick();
    // Write-back and engine shut-down shared by the quit and by a window destroyed otherwise.
    void ShutDownPhone();
    bool HandleTimer(uikit::UINT id);
    bool HandleCommand(unsigned id);
    uikit::LRESULT OnNcHitTest(uikit::LPARAM lParam);
    void OnSize();
    void OnGetMinMaxInfo(uikit::MINMAXINFO* info);
    uikit::LRESULT OnSysCommand(uikit::WPARAM wParam, uikit::LPARAM lParam);
    bool OnMouseWheel(uikit::WPARAM wParam, uikit::LPARAM lParam, uikit::LRESULT* result);

    bool m_softphoneStarted = false;  // InitSoftphone ran: there is something to save
    bool m_shutDown = false;
};

// Process entry: folders, carried files, the kit pointed at the skin, the main window and the
// message loop. The kit's backend must be initialised. Returns the process exit status.
int RunPhone();
// RunPhone up to the message loop: the window shown, or nullptr when it could not be created.
CMainDlgWnd* StartPhone();
// The two halves of StartPhone: the folders with the carried files and the kit pointed at the
// skin; then the window, created, centred and shown.
void PrepareDataFolder();
CMainDlgWnd* CreateMainWindow();

}  // namespace app
