#include "app/accounts/account_status_line.h"

#include <string>

#include "app/accounts/account_lists.h"
#include "app/accounts/account_registration.h"
#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/screen.h"
#include "app/store/text_encoding.h"

namespace app {

namespace {

std::string InFont2(const std::string& stored) { return "{f 2}" + AnsiToWide(stored) + "{/f}"; }

}  // namespace

void OnStatusTick() {
    if (g_defaultAccount < 0) {
        SetControlText("stat_ext", SkinText("uistr_call_extna"));
        return;
    }
    const AccountSlot& slot = g_accounts[static_cast<size_t>(g_defaultAccount)];
    SetControlText("stat_disp", InFont2(slot.reg_disp_name));
    SetControlText("stat_ext", InFont2(slot.login));
    SetControlText("isp", InFont2(slot.reg_isp));
    if (slot.phone_type) {
        ShowControl("stat_inter", true);
        SetControlText("soft-phone", SkinText("uistr_desk_phone"));
        ShowControl("account_status", false);
    } else {
        ShowControl("stat_inter", false);
        ShowControl("account_status", true);
        SetControlText("account_status", SkinText(slot.registered ? kStatusOnline : kStatusOffline));
        SetControlText("soft-phone", SkinText("uistr_soft_phone"));
    }
    // A deleted default leaves an empty slot: no type or state to show for it.
    if (slot.reg_disp_name.empty()) {
        SetControlText("soft-phone", "");
        SetControlText("account_status", "");
    }
    FillLineAccountList();
}

}  // namespace app
