// Start-up and shut-down of the phone.
#include <string>

#include "app/accounts/account_registration.h"
#include "app/accounts/account_slots.h"
#include "app/audio/sound_levels.h"
#include "app/store/background_read.h"
#include "app/store/carried_files.h"
#include "app/store/database.h"
#include "app/store/lookup_indexes.h"
#include "app/shell/engine_events.h"
#include "app/calling/call_history_rows.h"
#include "app/calling/key_tone.h"
#include "app/shell/main_window.h"
#include "app/shell/right_panels.h"
#include "app/screen.h"
#include "app/store/system_settings.h"
#include "app/shell/tray_icon.h"
#include "app/phone_tables.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "sua/sua.h"
#include "uikit/dialog_builder.h"
#include "uikit/kit.h"

namespace app {

namespace {

constexpr std::uint32_t kMainWindowStyle = uikit::WS_POPUP | uikit::WS_CLIPSIBLINGS |
                                           uikit::WS_CLIPCHILDREN | uikit::WS_CAPTION |
                                           uikit::WS_SYSMENU;
constexpr std::uint8_t kWindowAlpha = 240;

const char* LayoutForLanguage(int lang) { return lang == 0 ? "duilib.xml" : "duilib_en.xml"; }

// The engine's shut-down ends the calls still up, and their last reports are no longer
// handled then: each line's call takes its length into its history row here. (Engine call
// ids carry a generation, so the lines are the list of calls, not the numbers 0..n.)
void FinishHistoryOfOpenCalls() {
    for (const sua::CallId call : g_lineCallIds) {
        sua::CallInfo info;
        if (call == -1 || sua::call_get_info(call, &info) != sua::SUCCESS) continue;
        FinishHistoryRow(sua::call_get_user_data(call), info.connect_duration);
    }
}

}  // namespace

void PrepareDataFolder() {
    g_moduleDir = platform::FindModuleDir();
    g_appDataDir = platform::FindAppDataDir();
    WriteCarriedFiles();
    uikit::CPaintManagerUI::SetResourcePath(g_appDataDir);
    uikit::CPaintManagerUI::SetResourceZip(kSkinFileName);
}

CMainDlgWnd* CreateMainWindow() {
    auto* window = new CMainDlgWnd();
    // Created hidden and shown once centred, so it never flashes at the corner.
    if (!window->Create(nullptr, kMainWindowTitle, kMainWindowStyle, 0, 0, 0, kMainWindowWidth,
                        kMainWindowHeight)) {
        return nullptr;  // OnFinalMessage has deleted it
    }
    window->CenterWindow();
    // Closing a panel brings the window back here, wherever it was dragged meanwhile.
    const uikit::UiRect centred = window->GetWindowRect();
    g_homeX = centred.left;
    g_homeY = centred.top;
    window->ShowWindow(true);
    return window;
}

CMainDlgWnd* StartPhone() {
    PrepareDataFolder();
    CMainDlgWnd* window = CreateMainWindow();
    // A logout, a shutdown or a kill would otherwise end the phone without saving.
    if (window) uikit::WatchEndSignals([] {
        if (g_mainWindow) g_mainWindow->QuitWithoutAsking();
    });
    return window;
}

int RunPhone() {
    // Without a window (missing skin) there is nothing to run the loop for.
    if (StartPhone()) uikit::RunMessageLoop();
    return 0;
}

int CMainDlgWnd::OnCreate() {
    SetOpacity(kWindowAlpha);
    m_pm.Init(this);
    g_mainWindow = this;
    g_paintManager = &m_pm;
    // Paths are bytes here: the folder is used as it is, with no charset conversion.
    OpenDatabase(platform::JoinPath(g_appDataDir, kDatabaseFileName));
    AddLookupIndexes();
    uikit::CDialogBuilder builder;
    uikit::CControlUI* root = builder.Create(LayoutForLanguage(ReadLanguage()), &m_pm);
    if (!root) {
        platform::MessageBox(nullptr, "Missing skin data..", "ERROR", uikit::MB_ICONERROR);
        uikit::PostQuitMessage(0);
        return -1;
    }
    m_pm.AttachDialog(root);
    m_pm.AddNotifier(this);
    InitSoftphone();
    return 0;
}

void CMainDlgWnd::OnStartupTick() {
    KillTimer(TIMER_STARTUP);
    AddTrayIcon(*this);
    LoadAccountSlots(RegisterLoadedSlot);
    SetTimer(TIMER_STATUS, 1000);
    SetTimer(TIMER_REREGISTER, 60000);
}

void CMainDlgWnd::QuitApp() {
    const int answer = platform::MessageBox(this, SkinText("uistr_quit_alert"), "",
                                            uikit::MB_YESNO | uikit::MB_ICONQUESTION);
    if (answer != uikit::IDYES) return;
    QuitWithoutAsking();
}

void CMainDlgWnd::QuitWithoutAsking() {
    ShutDownPhone();
    uikit::PostQuitMessage(0);
}

void CMainDlgWnd::ShutDownPhone() {
    if (m_shutDown || !m_softphoneStarted) return;
    m_shutDown = true;
    SaveAccountSlots();
    SaveSystemSettings();
    StopEngineEvents();
    CancelBackgroundReads();
    FinishHistoryOfOpenCalls();
    StopKeyTone();
    sua::destroy();
    m_trayIcon.reset();
}

void CMainDlgWnd::OnFinalMessage(uikit::HWND) {
    UnbindLevelMeters();
    g_paintManager = nullptr;
    g_mainWindow = nullptr;
    delete this;
}

}  // namespace app
