#include "app/accounts/account_delete.h"

#include "app/accounts/account_lists.h"
#include "app/accounts/account_registration.h"
#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/screen.h"
#include "platform/shell.h"

namespace app {

namespace {

constexpr unsigned kDeleteDelayMs = 100;

// After the default was deleted: the chosen slot is flagged and added to the engine afresh.
void RegisterNewDefault() {
    const size_t next = SlotForNewDefault();
    const AccountSlot& slot = g_accounts[next];
    if (!slot.is_enable) return;
    FlagAccountDefault(next);
    if (slot.acc_id != -1) sua::acc_del(slot.acc_id);
    SetAccountEngineId(next, AddSipAccount(slot));
    if (slot.acc_id != -1) SetDefaultAccount(next);
    SetAccountStatus(next, SkinText(kStatusRegistering));
}

}  // namespace

void AskToDeleteAccount(CMainDlgWnd& window) {
    if (SelectedRow("acnt_list") < 0) return;
    const int answer = platform::MessageBox(MessageBoxOwner(&window), SkinText("uistr_acnt_del"), "",
                                            uikit::MB_YESNO | uikit::MB_ICONQUESTION);
    if (answer == uikit::IDYES) SetWindowTimer(window, TIMER_DELETE_ACCOUNT, kDeleteDelayMs);
}

void OnDeleteAccountTick(CMainDlgWnd& window) {
    KillWindowTimer(window, TIMER_DELETE_ACCOUNT);
    DeleteSelectedAccount();
    FillAccountList();
}

void DeleteSelectedAccount() {
    const int selected = SelectedRowSlot("acnt_list");
    if (selected < 0) return;
    const auto index = static_cast<size_t>(selected);
    const AccountSlot& slot = g_accounts[index];
    const bool was_default = slot.is_default;
    if (slot.acc_id != -1) sua::acc_del(slot.acc_id);
    EmptyAccountSlot(index);
    SelectListRow("acnt_list", 0);
    if (was_default) RegisterNewDefault();
}

}  // namespace app
