// Handlers of the account controls' notifications, in the shape of the dispatch rows.
#pragma once

#include "uikit/notify.h"

namespace app {

class CMainDlgWnd;

// "itemselect" of `acnt_list`: the selected account read-only.
void OnAccountListSelect(CMainDlgWnd& window, uikit::TNotifyUI& msg);
// "selectchanged" of `soft_phone` and `desk_phone`: the interval or the answer type.
void OnSoftPhoneSelected(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnDeskPhoneSelected(CMainDlgWnd& window, uikit::TNotifyUI& msg);
// "click" of the form's buttons.
void OnAccountEditClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnAccountNewButtonClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnAccountNewClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnAccountApplyClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnAccountClearClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnAccountOutgoingClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnAccountDeleteClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
// "itemselect" of `more_line_cfg_list`: the chosen account becomes the default.
void OnLineAccountSelect(CMainDlgWnd& window, uikit::TNotifyUI& msg);

}  // namespace app
