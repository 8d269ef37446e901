// What the phone does when the engine reports an incoming call, a call's new state or its
// media. Runs on the GUI thread, one report at a time, in the engine's order.
#pragma once

#include "app/calling/call_reports.h"

namespace app {

void OnIncomingCall(const CallReport& report);
void OnCallState(const CallReport& report);
void OnCallMediaState(const CallReport& report);

}  // namespace app
