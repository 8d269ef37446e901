#include "app/accounts/account_notify.h"

#include "app/accounts/account_delete.h"
#include "app/accounts/account_form.h"
#include "app/accounts/account_lists.h"
#include "app/accounts/default_account_choice.h"
#include "app/screen.h"

namespace app {

void OnAccountListSelect(CMainDlgWnd&, uikit::TNotifyUI&) {
    ShowControl("acnt_apply", false);
    ShowControl("acnt_new", false);
    ShowControl("acnt_clear", false);
    const int slot = SelectedRowSlot("acnt_list");
    if (slot >= 0) ShowAccountDetails(static_cast<size_t>(slot));
}

void OnSoftPhoneSelected(CMainDlgWnd&, uikit::TNotifyUI&) {
    ShowControl("timeout_box", true);
    ShowControl("desk_answer_box", false);
}

void OnDeskPhoneSelected(CMainDlgWnd&, uikit::TNotifyUI&) {
    ShowControl("timeout_box", false);
    ShowControl("desk_answer_box", true);
}

void OnAccountEditClick(CMainDlgWnd& window, uikit::TNotifyUI&) { StartAccountEdit(window); }

void OnAccountNewButtonClick(CMainDlgWnd& window, uikit::TNotifyUI&) { StartNewAccount(window); }

// A refused save hides the buttons too; the user starts again with edit or new.
void OnAccountNewClick(CMainDlgWnd& window, uikit::TNotifyUI&) {
    SaveAccountForm(window);
    ShowControl("acnt_new", false);
}

void OnAccountApplyClick(CMainDlgWnd& window, uikit::TNotifyUI&) {
    SaveAccountForm(window);
    ShowControl("acnt_apply", false);
    ShowControl("acnt_clear", false);
}

void OnAccountClearClick(CMainDlgWnd& window, uikit::TNotifyUI&) { ClearAccountForm(window); }

void OnAccountOutgoingClick(CMainDlgWnd& window, uikit::TNotifyUI&) { SetSelectedAccountDefault(window); }

void OnAccountDeleteClick(CMainDlgWnd& window, uikit::TNotifyUI&) { AskToDeleteAccount(window); }

void OnLineAccountSelect(CMainDlgWnd& window, uikit::TNotifyUI&) { SetLineAccountDefault(window); }

}  // namespace app
