#include "app/calling/desk_phone_bridge.h"

#include <string>

#include "app/accounts/default_account.h"
#include "app/calling/intercom_call.h"
#include "app/calling/lines.h"
#include "app/screen.h"
#include "platform/shell.h"

namespace app {

namespace {

void ShowBridgeStatus(const char* skin_text) { Screen().SetText("stat_inter", Screen().Text(skin_text)); }

// Two calls hear each other and no longer the PC's microphone and speaker.
void JoinCalls(sua::ConfSlot outside, sua::ConfSlot intercom) {
    sua::conf_connect(outside, intercom);
    sua::conf_connect(intercom, outside);
    sua::conf_disconnect(outside, sua::SOUND_DEVICE_SLOT);
    sua::conf_disconnect(sua::SOUND_DEVICE_SLOT, outside);
}

void OnRemoteAnswered(const sua::CallInfo& outside) {
    g_remoteAnswered = true;
    ShowBridgeStatus("uistr_remote_ok");
    // A desk phone still ringing or talking for an earlier call is stopped; the desk flag was
    // that call's, and its late end must not act on the new one.
    RetireIntercomCall();
    g_deskAnswered = false;
    if (!PlaceIntercomCall(outside.local_info))
        platform::MessageBox(MessageBoxOwner(g_mainWindow), Screen().Text("uistr_dial_local_err"), "",
                             uikit::MB_ICONQUESTION);
}

void OnDeskAnswered() {
    g_deskAnswered = true;
    if (g_remoteAnswered) {
        ShowBridgeStatus("uistr_local_ok");
        return;
    }
    // The outside party left while the desk phone rang: there is nobody to join. Calls on
    // the other lines are not the desk phone's and stay.
    HangUpIntercomCall();
}

// Asked of the engine itself: the report of the outside call's end may still be waiting
// behind the question.
bool OutsideCallGoesOn() {
    sua::CallInfo outside;
    const sua::CallId current = CurrentLineCall();
    return g_remoteAnswered && current != -1 && sua::call_get_info(current, &outside) == sua::SUCCESS &&
           outside.state == sua::INV_STATE_CONFIRMED;
}

// The desk phone never answered while the outside party waits.
void AskToRingDeskPhoneAgain(const std::string& desk_address) {
    const int answer = platform::MessageBox(MessageBoxOwner(g_mainWindow),
                                            Screen().Text("uistr_dial_local_retry"), "",
                                            uikit::MB_OKCANCEL | uikit::MB_ICONQUESTION);
    // The question may stay open a while: nobody may be left to join.
    if (answer == uikit::IDCANCEL || !OutsideCallGoesOn()) return;
    PlaceIntercomCall(desk_address);
}

void OnIntercomEnded(const sua::CallInfo& intercom) {
    ForgetEndedIntercomCall();
    if (g_deskAnswered) {
        g_deskAnswered = false;
        if (const sua::CallId outside = CurrentLineCall(); g_remoteAnswered && outside != -1)
            sua::call_hangup(outside, 0);
        Screen().SetText("stat_inter", "");
        return;
    }
    if (g_remoteAnswered) AskToRingDeskPhoneAgain(intercom.local_info);
}

// The intercom call's slot while its media is up; -1 otherwise.
sua::ConfSlot ActiveIntercomSlot() {
    sua::CallInfo intercom;
    if (g_intercomCallId == -1 || sua::call_get_info(g_intercomCallId, &intercom) != sua::SUCCESS) return -1;
    return intercom.media_status == sua::CALL_MEDIA_ACTIVE ? intercom.conf_slot : -1;
}

}  // namespace

void OnDeskPhoneCallConfirmed(const sua::CallInfo& info) {
    if (IsIntercomCall(info))
        OnDeskAnswered();
    else if (IsCurrentLineCall(info.id))
        OnRemoteAnswered(info);
}

void OnDeskPhoneCallDisconnected(const sua::CallInfo& info) {
    if (IsIntercomCall(info)) {
        OnIntercomEnded(info);
        return;
    }
    if (!IsCurrentLineCall(info.id)) return;
    g_remoteAnswered = false;
    // The desk flag stays until the intercom call's own end.
    if (g_deskAnswered) HangUpIntercomCall();
}

bool WireDeskPhoneMedia(const sua::CallInfo& info) {
    if (IsIntercomCall(info)) {
        sua::CallInfo outside;
        const sua::CallId current = CurrentLineCall();
        if (current != -1 && sua::call_get_info(current, &outside) == sua::SUCCESS)
            JoinCalls(outside.conf_slot, info.conf_slot);
        return true;
    }
    // Media of the joined outside call that comes up again (after a hold by the far end, say)
    // stays with the desk phone rather than the PC's microphone.
    if (!g_deskAnswered || !IsCurrentLineCall(info.id)) return false;
    const sua::ConfSlot intercom = ActiveIntercomSlot();
    if (intercom == -1) return false;
    JoinCalls(info.conf_slot, intercom);
    return true;
}

void OnDeskPhoneHangUp() {
    g_remoteAnswered = false;
    HangUpIntercomCall();
}

void OnDtmfDigit(sua::CallId call, int digit) {
    if (!DefaultAccountIsDeskPhone() || call == -1 || call != g_intercomCallId) return;
    if (const sua::CallId outside = CurrentLineCall(); outside != -1)
        sua::call_dial_dtmf(outside, std::string(1, static_cast<char>(digit)));
}

void InstallDeskPhoneBridge(PhoneServices& services) {
    ResetIntercomCalls();
    g_remoteAnswered = false;
    g_deskAnswered = false;
    services.desk_phone.on_confirmed = OnDeskPhoneCallConfirmed;
    services.desk_phone.on_disconnected = OnDeskPhoneCallDisconnected;
    services.desk_phone.wire_media = WireDeskPhoneMedia;
    services.desk_phone.hang_up = OnDeskPhoneHangUp;
    services.engine_events.dtmf_digit = OnDtmfDigit;
}

}  // namespace app
