// Handlers of the directory panel's notifications, in the shape of the dispatch rows.
#pragma once

#include "uikit/notify.h"

namespace app {

class CMainDlgWnd;

// "click" of the search row, the sort buttons (one handler for all eight) and the edit area.
void OnDirectoryAllClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnDirectorySearchClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnDirectorySortClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnContactAddClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnContactApplyClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnContactCancelClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
// "headerclick" of the column titles made list header cells: sorts by the column, descending.
void OnDirectoryHeaderClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
// "click" of a contact row's items.
void OnContactEditClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnContactDeleteClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnContactDialClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);
void OnContactEmailClick(CMainDlgWnd& window, uikit::TNotifyUI& msg);

}  // namespace app
