#include "app/history/history_notify.h"

#include "app/calling/call_history_rows.h"
#include "app/history/history_panel.h"
#include "app/history/history_query.h"
#include "app/history/history_row_actions.h"
#include "uikit/control.h"

namespace app {

void OnHistoryAllClick(CMainDlgWnd&, uikit::TNotifyUI&) { FilterHistory(HISTORY_FILTER_ALL); }

void OnHistoryMissedClick(CMainDlgWnd&, uikit::TNotifyUI&) { FilterHistory(HISTORY_FILTER_MISSED); }

void OnHistoryAllSelected(CMainDlgWnd&, uikit::TNotifyUI&) {
    FillHistoryList(kHistorySortOldestFirst, HISTORY_FILTER_ALL, HISTORY_CONNECTED);
}

void OnHistoryMissedSelected(CMainDlgWnd&, uikit::TNotifyUI&) {
    FillHistoryList(kHistorySortOldestFirst, HISTORY_FILTER_MISSED, HISTORY_RANG);
}

void OnHistorySortClick(CMainDlgWnd&, uikit::TNotifyUI& msg) { SortHistory(msg.pSender->GetName()); }

void OnHistoryClearClick(CMainDlgWnd& window, uikit::TNotifyUI&) { ClearHistory(window); }

void OnHistoryRedialClick(CMainDlgWnd&, uikit::TNotifyUI& msg) { RedialHistoryRow(msg.pSender, false); }

void OnHistoryOutsideDialClick(CMainDlgWnd&, uikit::TNotifyUI& msg) { RedialHistoryRow(msg.pSender, true); }

void OnHistoryDeleteClick(CMainDlgWnd& window, uikit::TNotifyUI& msg) { AskToDeleteHistoryRow(window, msg.pSender); }

void OnHistoryToDirectoryClick(CMainDlgWnd&, uikit::TNotifyUI& msg) { CopyHistoryRowToDirectory(msg.pSender); }

}  // namespace app
