// The last step of the main window's creation: fixed controls, settings and the engine.
#include "app/accounts/account_registration.h"
#include "app/audio/sound_levels.h"
#include "app/phone_tables.h"
#include "app/calling/desk_phone_bridge.h"
#include "app/shell/engine_events.h"
#include "app/calling/key_tone.h"
#include "app/calling/lines.h"
#include "app/shell/main_window.h"
#include "app/shell/right_panels.h"
#include "app/shell/sip_engine_start.h"
#include "app/screen.h"
#include "app/store/system_settings.h"
#include "app/shell/window_call_screen.h"
#include "platform/shell.h"
#include "uikit/progress.h"

#ifndef KORVAN_MAKER_URL
#define KORVAN_MAKER_URL "https://korvan.example/"
#endif

namespace app {

namespace {

void SetSliderValue(const char* name, int value) {
    if (auto* slider = dynamic_cast<uikit::CProgressUI*>(FindControl(name))) slider->SetValue(value);
}

bool AskGoOnWithOtherPort() {
    // The window is not shown yet: the question has no owner.
    return platform::MessageBox(nullptr, SkinText("uistr_dbrun"), "",
                                uikit::MB_YESNO | uikit::MB_ICONQUESTION) == uikit::IDYES;
}

}  // namespace

void CMainDlgWnd::InitSoftphone() {
    m_closeBtn = m_pm.FindControl("closebtn");
    m_maxBtn = m_pm.FindControl("maxbtn");
    m_restoreBtn = m_pm.FindControl("restorebtn");
    m_minBtn = m_pm.FindControl("minbtn");
    BindLevelMeters();
    g_services.screen = &MainWindowCallScreen();
    ResetPhoneTables();
    SetControlText("link_url", KORVAN_MAKER_URL);
    LoadSystemSettings();
    m_softphoneStarted = true;

    g_services.engine_events.reg_state = OnRegState;
    InstallDeskPhoneBridge(g_services);
    ResumeEngineEvents();
    if (StartSipEngine(QueuedEngineCallbacks(), AskGoOnWithOtherPort) == EngineStart::kWithoutEngine) {
        return;
    }
    SetSliderValue("slider_mic", g_settings.snd_rx_level);
    SetSliderValue("slider_spk", g_settings.snd_tx_level);
    SetTimer(TIMER_STARTUP, 1000);
    SelectLine(1);
    if (uikit::CControlUI* dial_box = FindControl("edit_dialnum")) {
        dial_box->SetFocus();
        dial_box->Invalidate();
    }
    for (const char* unused : {"mute", "xfer", "conf"}) EnableControl(unused, false);
    ShowControl("btn_dial", true);
    ShowControl("btn_hang", false);
    ShowControl("btn_connect", false);
}

}  // namespace app
