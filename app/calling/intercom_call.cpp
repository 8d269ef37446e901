#include "app/calling/intercom_call.h"

#include <set>

#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/calling/sip_uri_match.h"

namespace app {

namespace {

std::set<sua::CallId> g_retiredIntercomCalls;

}  // namespace

bool IsIntercomCall(const sua::CallInfo& info) {
    return g_intercomCallId != -1 && info.id == g_intercomCallId && SameSipUri(info.remote_info, info.local_info);
}

bool PlaceIntercomCall(const std::string& local_address) {
    if (g_defaultAccount < 0 || g_defaultAccount >= static_cast<int>(ACCOUNT_SLOT_COUNT)) return false;
    const AccountSlot& account = g_accounts[static_cast<size_t>(g_defaultAccount)];
    sua::CallId placed = sua::INVALID_ID;
    if (sua::call_make_call(account.acc_id, local_address, 0, nullptr, &placed) != sua::SUCCESS) return false;
    g_intercomCallId = placed;
    return true;
}

void HangUpIntercomCall() {
    if (g_intercomCallId != -1) sua::call_hangup(g_intercomCallId, 0);
}

void RetireIntercomCall() {
    if (g_intercomCallId == -1) return;
    sua::call_hangup(g_intercomCallId, 0);
    g_retiredIntercomCalls.insert(g_intercomCallId);
    g_intercomCallId = -1;
}

bool IsRetiredIntercomCall(sua::CallId call) { return g_retiredIntercomCalls.count(call) != 0; }

void ForgetRetiredIntercomCall(sua::CallId call) { g_retiredIntercomCalls.erase(call); }

void ForgetEndedIntercomCall() { g_intercomCallId = -1; }

void ResetIntercomCalls() {
    g_intercomCallId = -1;
    g_retiredIntercomCalls.clear();
}

}  // namespace app
