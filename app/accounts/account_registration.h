// Account slots in the engine: adding them, the registration reports and their status texts,
// and the minute tick that retries failed registrations.
#pragma once

#include <string>
#include <string_view>

#include "app/accounts/account_slots.h"
#include "sua/sua.h"

namespace app {

// Labels of the skin whose texts a slot's status shows.
inline constexpr std::string_view kStatusRegistering = "uistr_acnt_registering";
inline constexpr std::string_view kStatusDisabled = "uistr_acnt_disabled";
inline constexpr std::string_view kStatusOnline = "uistr_acnt_online";
inline constexpr std::string_view kStatusOffline = "uistr_acnt_offline";
inline constexpr std::string_view kStatusPasswordError = "uistr_acnt_401";  // shown for 403
inline constexpr std::string_view kStatusAccountError = "uistr_acnt_404";
inline constexpr std::string_view kStatusTimeout = "uistr_acnt_timeout";
inline constexpr std::string_view kStatusRetryCode = "uistr_acnt_retry_code";  // "%d": the status

// The engine's account record for a slot: a soft phone registers "sip:user@host:port" at its
// interval; a desk phone has no registrar URI, so it never registers.
sua::AccConfig SipAccountConfig(const AccountSlot& slot);
// Adds the slot to the engine as a non-default account; the new account id, or -1 when the
// engine refuses (logged). Stores nothing in the slot.
int AddSipAccount(const AccountSlot& slot);

// The label a registration report with this status puts into a slot; empty when the slot
// keeps its text (a timeout or another failure of a disabled slot).
std::string_view RegStatusLabel(int status, bool enabled);

// After slot k was read from table `account`: an enabled slot is added to the engine (and
// becomes the default when flagged so, whether or not the add worked) and shows the
// registering text; a disabled slot stays out of the engine and shows the disabled text.
void RegisterLoadedSlot(size_t k);
// A registration report of the engine, run on the GUI thread with the account as it was when
// reported: the slot holding that account takes the new state and its text.
void OnRegState(const sua::AccInfo& info);

// Every configured, enabled slot that is in the engine but not registered is deleted and added
// again, unless the default account is a desk phone. Texts are left to the next report.
void OnReregisterTick();

}  // namespace app
