#include "app/accounts/default_account.h"

#include "app/accounts/account_slots.h"

namespace app {

void MakeDefaultAccount(size_t slot) {
    ClearAccountDefaultFlags();
    SetDefaultAccount(slot);
    FlagAccountDefault(slot);
}

void SetDefaultAccount(size_t slot) { g_defaultAccount = static_cast<int>(slot); }

size_t SlotForNewDefault() {
    for (size_t slot = 0; slot < ACCOUNT_SLOT_COUNT; ++slot) {
        const AccountSlot& account = g_accounts[slot];
        if (!account.login.empty() && account.is_enable && account.registered) return slot;
    }
    for (size_t slot = ACCOUNT_SLOT_COUNT; slot-- > 0;) {
        const AccountSlot& account = g_accounts[slot];
        if (!account.login.empty() && account.is_enable) return slot;
    }
    return 0;
}

bool DefaultAccountIsDeskPhone() {
    if (g_defaultAccount < 0 || g_defaultAccount >= static_cast<int>(ACCOUNT_SLOT_COUNT)) return false;
    return g_accounts[static_cast<size_t>(g_defaultAccount)].phone_type;
}

}  // namespace app
