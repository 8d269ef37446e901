#include "app/calling/call_events.h"

#include <string>

#include "app/calling/call_history_rows.h"
#include "app/screen.h"
#include "app/calling/caller_id.h"
#include "app/accounts/default_account.h"
#include "app/calling/intercom_call.h"
#include "app/phone_tables.h"
#include "app/calling/lines.h"
#include "app/calling/ring_player.h"
#include "app/skin_pattern.h"
#include "app/store/text_encoding.h"

namespace app {

namespace {

constexpr unsigned kRinging = 180;
constexpr unsigned kSessionProgress = 183;
constexpr unsigned kBusyHere = 486;
constexpr const char* kConnectedTag = "connected";

// The call that stat_callin announces as calling in; -1 for none.
sua::CallId g_announcedCall = -1;

// The announcement names a caller who has not been answered yet.
bool AnnouncementStands() {
    const std::string calling_in = Screen().Text("uistr_call_str_ci");
    return !calling_in.empty() && Screen().Text("stat_callin").find(calling_in) != std::string::npos;
}

void Announce(sua::CallId calling_in, const char* pattern_label, const std::string& who) {
    g_announcedCall = calling_in;
    Screen().SetText("stat_callin", FillSkinPattern(Screen().Text(pattern_label), who));
}

void ShowButtonsForTalking() {
    Screen().Show("btn_hang", true);
    Screen().Show("btn_connect", false);
    Screen().Show("btn_dial", false);
}

void ShowButtonsForNoCall() {
    Screen().Show("btn_hang", false);
    Screen().Show("btn_connect", false);
    Screen().Show("btn_dial", true);
}

// A free current line offers the dial button; a busy one keeps its call's buttons.
void ShowButtonsOfCurrentLine() {
    if (CurrentLineCall() == -1) ShowButtonsForNoCall();
}

void SetAnsweredOfRow(const CallReport& report, HistoryAnswered answered) {
    if (const std::optional<int> row_id = HistoryRowOf(report.user_data)) SetHistoryAnswered(*row_id, answered);
}

void RingOnCurrentLine(int index, const CallReport& report, const std::string& number,
                       const std::string& name) {
    Screen().SetText("edit_dialnum", AnsiToWide(number));
    Screen().Show("edit_dialnum", true);
    Announce(report.call, "uistr_call_callin", AnsiToWide(name));
    Screen().Show("btn_dial", false);
    Screen().Show("btn_hang", false);
    Screen().Show("btn_connect", true);
    // Stored before the 180 goes out, so the early state it causes belongs to this line.
    PutCallOnLine(index, report.call);
    PlayRing(true);
    sua::call_answer(report.call, kRinging);
}

void ParkOnFreeLine(int index, const CallReport& report, const std::string& number) {
    ParkCallOnLine(index, report.call, Screen().Text("uistr_call_incoming"), AnsiToWide(number));
    SetLineIcon(index + 1, LINE_ACTIVE);
    sua::call_answer(report.call, kRinging);
    MarkCallWaiting();
    Announce(report.call, "uistr_call_callin", AnsiToWide(number));
}

void RefuseBusy(const CallReport& report, const std::string& number) {
    // Announced as missed at once: its end has nothing left to change.
    Announce(-1, "uistr_call_missing", AnsiToWide(number));
    sua::call_answer(report.call, kBusyHere);
    sua::perror("sip_dial_process", "busy here!", 0);
}

// The status text of an early state of the current line's call.
std::string OnEarlyOfCurrentLine(const CallReport& report) {
    if (report.info.last_status == static_cast<int>(kSessionProgress)) {
        SetAnsweredOfRow(report, HISTORY_EARLY_MEDIA);
        PlayRing(false);
        return Screen().Text("uistr_call_tone");
    }
    if (report.info.last_status == static_cast<int>(kRinging)) {
        SetAnsweredOfRow(report, HISTORY_RANG);
        // The ring file serves as ringback.
        PlayRing(true);
        return Screen().Text("uistr_call_ring");
    }
    return {};
}

std::string OnConfirmed(const CallReport& report, int line) {
    if (DefaultAccountIsDeskPhone() && g_services.desk_phone.on_confirmed) g_services.desk_phone.on_confirmed(report.info);
    PlayRing(false);
    SetLineIcon(line, LINE_TALKING);
    if (AnnouncementStands()) Screen().SetText("stat_callin_tag", kConnectedTag);
    // The row is the call's: a call that connects while the user looks at another line
    // still talked.
    SetAnsweredOfRow(report, HISTORY_CONNECTED);
    if (!IsCurrentLineCall(report.call)) return {};
    Screen().KillTimer(TIMER_TALK_TIME);
    Screen().KillTimer(TIMER_LEVEL_METER);
    Screen().SetTimer(TIMER_TALK_TIME, kTalkTimePeriodMs);
    Screen().SetTimer(TIMER_LEVEL_METER, kLevelMeterCallPeriodMs);
    Screen().SetProgress("mic_detect", 0);
    Screen().SetProgress("spk_detect", 0);
    ShowButtonsForTalking();
    return Screen().Text("uistr_call_connected");
}

// An announcement whose call was answered goes; one never answered turns into "<caller> Not
// Answered".
void RewriteAnnouncement() {
    if (!Screen().Text("stat_callin_tag").empty()) {
        Screen().SetText("stat_callin", "");
    } else if (AnnouncementStands()) {
        const std::string text = Screen().Text("stat_callin");
        const std::string caller = text.substr(0, text.find(' '));
        Screen().SetText("stat_callin", caller + " " + Screen().Text("uistr_call_str_ms"));
    }
    Screen().SetText("stat_callin_tag", "");
    g_announcedCall = -1;
}

void OnDisconnected(const CallReport& report, int line) {
    if (DefaultAccountIsDeskPhone() && g_services.desk_phone.on_disconnected) g_services.desk_phone.on_disconnected(report.info);
    FinishHistoryRow(report.user_data, report.info.connect_duration);
    if (IsCurrentLineCall(report.call)) {
        Screen().KillTimer(TIMER_TALK_TIME);
        Screen().KillTimer(TIMER_LEVEL_METER);
        Screen().SetText("edit_dialnum", "");
        Screen().SetText("stat_callout", "");
        Screen().Show("edit_dialnum", false);
    }
    RewriteAnnouncement();
    SetLineIcon(line, LINE_IDLE);
    StopRingUnlessCurrentLineRings();
    ShowButtonsOfCurrentLine();
}

// A call on no line that is not the intercom call: one refused as busy, a retired intercom
// call, or one whose line the user freed before this late report came.
bool IsCallOfNoLine(const CallReport& report) {
    return FindLineOfCall(report.call) == -1 && !IsIntercomCall(report.info);
}

// Its history row follows such a call (a call the user let go of may still connect before it
// ends). When it ends, its ring and its announcement end with it; while another call is on a
// line, the buttons are that line's.
void OnStateOfCallOfNoLine(const CallReport& report) {
    if (report.info.state == sua::INV_STATE_CONFIRMED) SetAnsweredOfRow(report, HISTORY_CONNECTED);
    if (report.info.state != sua::INV_STATE_DISCONNECTED) return;
    FinishHistoryRow(report.user_data, report.info.connect_duration);
    ForgetRetiredIntercomCall(report.call);
    StopRingUnlessCurrentLineRings();
    if (!AnyLineBusy() || report.call == g_announcedCall) RewriteAnnouncement();
    ShowButtonsOfCurrentLine();
}

// The status text that the state gives the current line's call.
std::string ApplyState(const CallReport& report) {
    const bool current = IsCurrentLineCall(report.call);
    const int line = FindLineOfCall(report.call) + 1;
    switch (report.info.state) {
        case sua::INV_STATE_CALLING:
            SetLineIcon(line, LINE_ACTIVE);
            if (!current) return {};
            ShowButtonsForTalking();
            return Screen().Text("uistr_call_tring");
        case sua::INV_STATE_INCOMING:
            SetLineIcon(line, LINE_ACTIVE);
            return current ? Screen().Text("uistr_call_incoming") : std::string();
        case sua::INV_STATE_EARLY:
            SetLineIcon(line, LINE_ACTIVE);
            return current ? OnEarlyOfCurrentLine(report) : std::string();
        case sua::INV_STATE_CONNECTING:
            SetLineIcon(line, LINE_ACTIVE);
            return current ? Screen().Text("uistr_call_connecting") : std::string();
        case sua::INV_STATE_CONFIRMED:
            return OnConfirmed(report, line);
        case sua::INV_STATE_DISCONNECTED:
            OnDisconnected(report, line);
            return {};
        default:
            return {};
    }
}

}  // namespace

void OnIncomingCall(const CallReport& report) {
    if (!report.has_info) return;
    Screen().ShowWindowNormal();
    const std::string number = CallerNumber(report.info.remote_contact, report.info.remote_info);
    const std::string name = CallerName(report.info.remote_info);
    if (const std::optional<int> row_id = InsertIncomingHistoryRow(name, number))
        AttachHistoryRow(report.call, *row_id);
    // The caller gave up before this report came: the row records the missed call, and no
    // line takes a call that is gone.
    if (!sua::call_is_active(report.call)) return;
    if (CurrentLineCall() == -1) {
        RingOnCurrentLine(g_currentLine, report, number, name);
    } else if (const int free_line = FindLineOfCall(-1); free_line != -1) {
        ParkOnFreeLine(free_line, report, number);
    } else {
        RefuseBusy(report, number);
    }
}

void OnCallState(const CallReport& report) {
    if (!report.has_info) return;
    if (IsCallOfNoLine(report)) {
        OnStateOfCallOfNoLine(report);
        return;
    }
    if (IsCurrentLineCall(report.call)) RecordLineState(g_currentLine, report.info.state);
    const std::string status = ApplyState(report);
    if (!IsCurrentLineCall(report.call)) return;
    Screen().SetText("stat_callout", status);
    RecordLineStatus(g_currentLine, status);
}

void OnCallMediaState(const CallReport& report) {
    if (!report.has_info || report.info.media_status != sua::CALL_MEDIA_ACTIVE) return;
    // Media of a call that is on no line, or has ended since, must not reach the sound device.
    if (IsCallOfNoLine(report) || !sua::call_is_active(report.call)) return;
    const sua::ConfSlot slot = report.info.conf_slot;
    const bool bridged = DefaultAccountIsDeskPhone() && g_services.desk_phone.wire_media && g_services.desk_phone.wire_media(report.info);
    if (!bridged) {
        sua::conf_connect(slot, sua::SOUND_DEVICE_SLOT);
        sua::conf_connect(sua::SOUND_DEVICE_SLOT, slot);
    }
    if (g_recording && g_recorderId != -1) sua::conf_connect(slot, sua::recorder_get_conf_port(g_recorderId));
    StopRingPlayer();
}

}  // namespace app
