// The desk-phone bridge. While the default account is a desk phone, the outside call on the
// current line, once answered, rings the desk phone through the intercom call; when the desk
// phone answers, the two calls are joined both ways and the sound device leaves the outside
// call. Once the desk phone has answered, the end of either call ends the other. Everything
// here runs on the GUI thread, inside the call handlers, the hang-up and the DTMF handler.
#pragma once

#include "app/phone_tables.h"
#include "sua/sua.h"

namespace app {

// The desk-phone steps of a confirmed and of a disconnected call.
void OnDeskPhoneCallConfirmed(const sua::CallInfo& info);
void OnDeskPhoneCallDisconnected(const sua::CallInfo& info);
// Joins the intercom call's media to the current line's call; true when the call was wired
// here and must stay off the sound device.
bool WireDeskPhoneMedia(const sua::CallInfo& info);
// The user hangs up: the intercom call goes first.
void OnDeskPhoneHangUp();
// Digits keyed on the desk phone go on to the current line's call.
void OnDtmfDigit(sua::CallId call, int digit);

// Hooks the steps into the call handlers, the hang-up and the DTMF handler, from a clean state.
void InstallDeskPhoneBridge(PhoneServices& services);

}  // namespace app
