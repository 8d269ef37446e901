// Handlers of the history panel's notifications, in the shape of the dispatch rows.
#pragma once

#include "uikit/notify.h"

namespace app {

class CMainDlgWnd;

// "click" of the filter buttons, the sort buttons (one handler for all twelve) and `his_clear`.
void OnHistoryAllClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnHistoryMissedClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnHistorySortClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnHistoryClearClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
// "selectchanged" of the filter buttons made options: the list refills, the filter stays.
void OnHistoryAllSelected(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnHistoryMissedSelected(CMainDlgWnd& window, uikit::TNotifyUI& msg);
// "click" of a history row's buttons.
void OnHistoryRedialClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnHistoryOutsideDialClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnHistoryDeleteClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnHistoryToDirectoryClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);

}  // namespace app
