#include "app/accounts/default_account_choice.h"

#include <chrono>
#include <thread>

#include "app/accounts/account_lists.h"
#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/screen.h"
#include "platform/shell.h"

namespace app {

namespace {

void ShowNotInEngineBox(CMainDlgWnd& window) {
    platform::MessageBox(MessageBoxOwner(&window), SkinText("uistr_acnt_def_err"), "",
                         uikit::MB_ICONINFORMATION);
}

bool InEngine(int slot) { return g_accounts[static_cast<size_t>(slot)].acc_id != -1; }

}  // namespace

bool OnAccountMenuCommand(unsigned id) {
    if (id < IDM_ACCOUNT_BASE || id >= IDM_ACCOUNT_BASE + ACCOUNT_SLOT_COUNT) return false;
    const int slot = static_cast<int>(id - IDM_ACCOUNT_BASE);
    if (InEngine(slot)) MakeDefaultAccount(static_cast<size_t>(slot));
    return true;
}

void SetSelectedAccountDefault(CMainDlgWnd& window) {
    const int slot = SelectedRowSlot("acnt_list");
    if (slot < 0) return;
    if (!InEngine(slot)) return ShowNotInEngineBox(window);
    const int row = SelectedRow("acnt_list");
    MakeDefaultAccount(static_cast<size_t>(slot));
    FillAccountList();
    SelectListRow("acnt_list", row);
}

void SetLineAccountDefault(CMainDlgWnd& window) {
    const int slot = SelectedRowSlot("more_line_cfg_list");
    if (slot < 0) return;
    if (InEngine(slot)) return MakeDefaultAccount(static_cast<size_t>(slot));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ShowNotInEngineBox(window);
}

}  // namespace app
