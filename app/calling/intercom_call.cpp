#include "app/calling/intercom_call.h"

#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"

bool IsIntercomCall(const sua::CallInfo& info) {
    return g_intercomCallId != -1 && info.id == g_intercomCallId && info.remote_info == info.local_info;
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
