// Notifications of the main window's controls, matched by type and sender name.
#include <string>

#include "app/accounts/account_lists.h"
#include "app/accounts/account_notify.h"
#include "app/accounts/account_slots.h"
#include "app/settings/advanced_settings.h"
#include "app/audio/call_recording.h"
#include "app/phone_tables.h"
#include "app/calling/dialling.h"
#include "app/directory/directory_notify.h"
#include "app/directory/directory_panel.h"
#include "app/audio/loop_check.h"
#include "app/history/history_notify.h"
#include "app/history/history_panel.h"
#include "app/calling/lines.h"
#include "app/shell/main_window.h"
#include "app/shell/notify_rows.h"
#include "app/shell/popup_menus.h"
#include "app/shell/right_panels.h"
#include "app/screen.h"
#include "app/store/text_encoding.h"
#include "app/audio/sound_device_lists.h"
#include "app/audio/sound_levels.h"
#include "app/shell/tray_icon.h"
#include "platform/shell.h"
#include "uikit/button.h"
#include "uikit/combo.h"
#include "uikit/list.h"
#include "uikit/progress.h"

namespace app {

namespace {

using uikit::TNotifyUI;

void OpenPanel(CMainDlgWnd& window, int panel) {
    g_requestedPanel = panel;
    window.ShowRightPanel();
    g_shownPanel = panel;
}

void SelectOption(const char* name, bool selected) {
    if (auto* option = dynamic_cast<uikit::COptionUI*>(FindControl(name))) option->Selected(selected);
}

void SelectFirstRow(const char* name) {
    if (auto* owner = dynamic_cast<uikit::IListOwnerUI*>(FindControl(name))) owner->SelectItem(0);
}

// A click on the caller label puts the caller's number into the dial box, while the current
// line is free. The label reads "<number or name> <words>".
void OnCallerLabelFocus(CMainDlgWnd&, TNotifyUI& msg) {
    if (g_lineCallIds[static_cast<size_t>(g_currentLine)] != -1) return;
    const std::string text = msg.pSender->GetText();
    if (CharacterCount(text) < 2) return;
    const std::string number = text.substr(0, text.find(' '));
    msg.pSender->SetText("");
    SetControlText("edit_dialnum", number);
    ShowControl("edit_dialnum", true);
}

// A click on the default account's name offers the accounts to call from.
void OnAccountLabelFocus(CMainDlgWnd& window, TNotifyUI&) {
    ShowAccountMenu(window);
    if (uikit::CControlUI* dial = FindControl("btn_dial")) dial->SetFocus();
}

void OnSystemIconClick(CMainDlgWnd& window, TNotifyUI&) { ShowTrayMenu(window); }

void OnHelpClick(CMainDlgWnd& window, TNotifyUI&) {
    OpenPanel(window, g_shownPanel == PANEL_HELP ? PANEL_NONE : PANEL_HELP);
}

void OnMakerAddressClick(CMainDlgWnd&, TNotifyUI& msg) { platform::OpenUri(msg.pSender->GetText()); }

void ClosePanel(CMainDlgWnd& window, TNotifyUI&) { OpenPanel(window, PANEL_NONE); }

void OnMoreLinesClick(CMainDlgWnd& window, TNotifyUI&) {
    FillLineAccountList();
    OpenPanel(window, PANEL_MORE_LINES);
}

void OnHistoryClick(CMainDlgWnd& window, TNotifyUI&) {
    OpenPanel(window, PANEL_HISTORY);
    ShowAllHistoryNewestFirst();
}

void OnFavouritesClick(CMainDlgWnd&, TNotifyUI&) {}

void OnDirectoryClick(CMainDlgWnd& window, TNotifyUI&) {
    OpenPanel(window, PANEL_DIRECTORY);
    ShowDirectoryOnOpen();
}

// With no account yet, the form starts empty for a first one, with the usual port and interval.
void PrepareFirstAccountForm(CMainDlgWnd& window) {
    ShowControl("acnt_new", true);
    ShowControl("acnt_apply", false);
    ShowControl("acnt_clear", true);
    window.m_editMode = false;
    for (const char* field : {"acnt_isp", "acnt_display_name", "acnt_srv", "acnt_name", "acnt_pwd",
                              "acnt_reg_stat"}) {
        SetControlText(field, "");
    }
    SetControlText("acnt_port", "8060");
    SetControlText("acnt_timeout", "60");
    SelectOption("acnt_enabled", true);
}

void OnSettingClick(CMainDlgWnd& window, TNotifyUI&) {
    OpenPanel(window, PANEL_SETTINGS);
    window.m_editMode = false;
    SelectOption("soft_phone", true);
    SelectOption("desk_phone", false);
    ShowControl("timeout_box", true);
    ShowControl("desk_answer_box", false);
    SelectFirstRow("desk_answer_list");
    FillAccountList();
    SelectFirstRow("acnt_list");
    FillAdvancedSettings();
    if (NoAccountConfigured()) PrepareFirstAccountForm(window);
}

void OnVolumeClick(CMainDlgWnd& window, TNotifyUI&) {
    window.SetTimer(TIMER_LEVEL_METER, kLevelMeterPanelPeriodMs);
    FillSoundDeviceLists(window);
    OpenPanel(window, PANEL_VOLUME);
}

void OnRecordClick(CMainDlgWnd& window, TNotifyUI&) { ToggleRecording(window); }

void OnHardwareTestClick(CMainDlgWnd& window, TNotifyUI&) { SetHardwareTest(window, !window.m_hwTestRunning); }

void OnRecordingFolderOpenClick(CMainDlgWnd&, TNotifyUI&) { OpenRecordingFolder(); }

void OnRecordingFolderChooseClick(CMainDlgWnd& window, TNotifyUI&) { ChooseRecordingFolder(window); }

void OnAdvancedApplyClick(CMainDlgWnd&, TNotifyUI&) { ApplyAdvancedSettings(); }

void OnSoundDeviceSelect(CMainDlgWnd&, TNotifyUI&) { OnSoundDeviceSelected(); }

int SliderValue(const TNotifyUI& msg) {
    const auto* slider = dynamic_cast<const uikit::CProgressUI*>(msg.pSender);
    return slider ? slider->GetValue() : 0;
}

void OnMicrophoneSlider(CMainDlgWnd&, TNotifyUI& msg) { OnMicrophoneSliderChanged(SliderValue(msg)); }

void OnSpeakerSlider(CMainDlgWnd&, TNotifyUI& msg) { OnSpeakerSliderChanged(SliderValue(msg)); }

void OnDialClick(CMainDlgWnd&, TNotifyUI&) { OnDialButtonClick(); }

void OnConnectClick(CMainDlgWnd&, TNotifyUI&) { DialOrAnswer(); }

void OnHangClick(CMainDlgWnd&, TNotifyUI&) { HangUp(); }

void OnKeypadClick(CMainDlgWnd&, TNotifyUI& msg) { OnKeypadButtonClick(msg.pSender->GetName()); }

void OnLineSelected(CMainDlgWnd&, TNotifyUI& msg) { OnLineOptionSelected(msg.pSender->GetName()); }

using Match = NotifyRow::Match;

const NotifyRow kSetFocusRows[] = {
    {Match::kWholeName, "stat_callin", OnCallerLabelFocus},
    {Match::kWholeName, "stat_ext", OnAccountLabelFocus},
};

const NotifyRow kValueChangedRows[] = {
    {Match::kWholeName, "slider_mic", OnMicrophoneSlider},
    {Match::kWholeName, "slider_spk", OnSpeakerSlider},
};

const NotifyRow kClickRows[] = {
    {Match::kWholeName, "sys_ico", OnSystemIconClick},
    {Match::kWholeName, "btn_help", OnHelpClick},
    {Match::kWholeName, "btn_dial", OnDialClick},
    {Match::kWholeName, "btn_connect", OnConnectClick},
    {Match::kWholeName, "btn_hang", OnHangClick},
    {Match::kWholeName, "link_url", OnMakerAddressClick},
    {Match::kNamePart, "btn_num_", OnKeypadClick},
    {Match::kWholeName, "call_rcd", OnRecordClick},
    {Match::kWholeName, "more_line_sel", ClosePanel},
    {Match::kWholeName, "history_sel", ClosePanel},
    {Match::kWholeName, "directory_sel", ClosePanel},
    {Match::kWholeName, "setting_sel", ClosePanel},
    {Match::kWholeName, "volume_sel", ClosePanel},
    {Match::kWholeName, "more_line", OnMoreLinesClick},
    {Match::kWholeName, "history", OnHistoryClick},
    {Match::kWholeName, "favory", OnFavouritesClick},
    {Match::kWholeName, "directory", OnDirectoryClick},
    {Match::kWholeName, "setting", OnSettingClick},
    {Match::kWholeName, "volume", OnVolumeClick},
    {Match::kWholeName, "right_back", ClosePanel},
    {Match::kWholeName, "his_number_down", OnHistorySortClick},
    {Match::kWholeName, "his_number_upper", OnHistorySortClick},
    {Match::kWholeName, "his_time_down", OnHistorySortClick},
    {Match::kWholeName, "his_time_upper", OnHistorySortClick},
    {Match::kWholeName, "his_dur_down", OnHistorySortClick},
    {Match::kWholeName, "his_dur_upper", OnHistorySortClick},
    {Match::kWholeName, "his_type_down", OnHistorySortClick},
    {Match::kWholeName, "his_type_upper", OnHistorySortClick},
    {Match::kWholeName, "his_result_down", OnHistorySortClick},
    {Match::kWholeName, "his_result_upper", OnHistorySortClick},
    {Match::kWholeName, "his_name_down", OnHistorySortClick},
    {Match::kWholeName, "his_name_upper", OnHistorySortClick},
    {Match::kWholeName, "acnt_clear", OnAccountClearClick},
    {Match::kWholeName, "acnt_edit", OnAccountEditClick},
    {Match::kWholeName, "la_email", OnContactEmailClick},
    {Match::kWholeName, "addr_add", OnContactAddClick},
    {Match::kWholeName, "addr_edit", OnContactEditClick},
    {Match::kWholeName, "addr_apply", OnContactApplyClick},
    {Match::kWholeName, "addr_all", OnDirectoryAllClick},
    {Match::kWholeName, "addr_cancel", OnContactCancelClick},
    {Match::kWholeName, "addr_search", OnDirectorySearchClick},
    {Match::kWholeName, "addr_del", OnContactDeleteClick},
    {Match::kWholeName, "redial", OnContactDialClick},
    {Match::kWholeName, "addr_name_upper", OnDirectorySortClick},
    {Match::kWholeName, "addr_name_down", OnDirectorySortClick},
    {Match::kWholeName, "addr_number_upper", OnDirectorySortClick},
    {Match::kWholeName, "addr_number_down", OnDirectorySortClick},
    {Match::kWholeName, "addr_type_upper", OnDirectorySortClick},
    {Match::kWholeName, "addr_type_down", OnDirectorySortClick},
    {Match::kWholeName, "addr_lastcall_upper", OnDirectorySortClick},
    {Match::kWholeName, "addr_lastcall_down", OnDirectorySortClick},
    {Match::kWholeName, "his_clear", OnHistoryClearClick},
    {Match::kWholeName, "btn_redial", OnHistoryRedialClick},
    {Match::kWholeName, "his_add_addr", OnHistoryToDirectoryClick},
    {Match::kWholeName, "btn_del", OnHistoryDeleteClick},
    {Match::kWholeName, "btn_extdial", OnHistoryOutsideDialClick},
    {Match::kWholeName, "acnt_apply", OnAccountApplyClick},
    {Match::kWholeName, "acnt_outgoing", OnAccountOutgoingClick},
    {Match::kWholeName, "acnt_new_btn", OnAccountNewButtonClick},
    {Match::kWholeName, "acnt_new", OnAccountNewClick},
    {Match::kWholeName, "acnt_del", OnAccountDeleteClick},
    {Match::kWholeName, "hw_test", OnHardwareTestClick},
    {Match::kWholeName, "rcd_path_bro", OnRecordingFolderOpenClick},
    {Match::kWholeName, "rcd_path_sel", OnRecordingFolderChooseClick},
    {Match::kWholeName, "adv_apply", OnAdvancedApplyClick},
    {Match::kWholeName, "his_type_all", OnHistoryAllClick},
    {Match::kWholeName, "his_type_missed", OnHistoryMissedClick},
};

const NotifyRow kItemSelectRows[] = {
    {Match::kWholeName, "acnt_list", OnAccountListSelect},
    {Match::kWholeName, "mic_list", OnSoundDeviceSelect},
    {Match::kWholeName, "spk_list", OnSoundDeviceSelect},
    {Match::kWholeName, "more_line_cfg_list", OnLineAccountSelect},
};

const NotifyRow kSelectChangedRows[] = {
    {Match::kNamePart, "line_", OnLineSelected, true},
    {Match::kWholeName, "his_type_all", OnHistoryAllSelected},
    {Match::kWholeName, "his_type_missed", OnHistoryMissedSelected},
    {Match::kWholeName, "soft_phone", OnSoftPhoneSelected},
    {Match::kWholeName, "desk_phone", OnDeskPhoneSelected},
};

const NotifyRow kHeaderClickRows[] = {
    {Match::kWholeName, "ao_name", OnDirectoryHeaderClick},
    {Match::kWholeName, "ao_number", OnDirectoryHeaderClick},
    {Match::kWholeName, "ao_lastcall", OnDirectoryHeaderClick},
};

struct NotifyTable {
    const char* type;
    std::span<const NotifyRow> rows;
};

// Tested in this order; the first type that is equal selects the table.
const NotifyTable kTables[] = {
    {uikit::kNotifySetFocus, kSetFocusRows},
    {uikit::kNotifyItemSelect, kItemSelectRows},
    {uikit::kNotifyValueChanged, kValueChangedRows},
    {uikit::kNotifyClick, kClickRows},
    {uikit::kNotifySelectChanged, kSelectChangedRows},
    {uikit::kNotifyHeaderClick, kHeaderClickRows},
};

}  // namespace

void CMainDlgWnd::DispatchNotify(TNotifyUI& msg) {
    if (!msg.pSender) return;
    const std::string sender = msg.pSender->GetName();
    if (msg.sType == uikit::kNotifyClick) {
        // The caption buttons are known by identity, before any name.
        if (msg.pSender == m_closeBtn) return QuitApp();
        if (msg.pSender == m_minBtn) return HideToTray(*this);
        if (msg.pSender == m_maxBtn) return void(SendMessage(uikit::WM_SYSCOMMAND, uikit::SC_MAXIMIZE));
        if (msg.pSender == m_restoreBtn) return void(SendMessage(uikit::WM_SYSCOMMAND, uikit::SC_RESTORE));
    }
    for (const NotifyTable& table : kTables) {
        if (msg.sType != table.type) continue;
        for (const NotifyRow* row : MatchingRows(table.rows, sender)) row->handler(*this, msg);
        return;
    }
}

}  // namespace app
