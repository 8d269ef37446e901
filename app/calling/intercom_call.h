// The intercom call: the call the phone places from the default account to an outside call's
// own local address, so that the exchange rings the desk phone registered there.
#pragma once

#include <string>

#include "app/phone_tables.h"
#include "sua/sua.h"

namespace app {

// The phone placed this call itself and it is addressed to its own local address (the same
// SIP URI, however the exchange printed it). Both are checked: a caller whose From merely
// equals its To must never be joined into a call.
bool IsIntercomCall(const sua::CallInfo& info);

// Calls the desk phone at that local address; false when the engine refused the call.
bool PlaceIntercomCall(const std::string& local_address);

// Ends the intercom call, when there is one. Its id stays until the engine reports the end.
void HangUpIntercomCall();

// Ends the intercom call to make way for the next one. Its reports may still be queued: it is
// known as a retired intercom call until its end is reported, so that they act on nothing.
void RetireIntercomCall();
bool IsRetiredIntercomCall(sua::CallId call);
void ForgetRetiredIntercomCall(sua::CallId call);
// The engine reported the intercom call's end.
void ForgetEndedIntercomCall();
// No intercom call, current or retired (a new start).
void ResetIntercomCalls();

}  // namespace app
