// The buttons of a history row. Each first selects the row that holds it, so the copy acts on
// the row whose button was clicked; the deferred deletion keeps the row's call from the click.
#pragma once

namespace uikit {
class CControlUI;
}

namespace app {

class CMainDlgWnd;

// `btn_del`: after a Yes, TIMER_DELETE_HISTORY deletes the call of the clicked row once the
// click's notification has returned.
void AskToDeleteHistoryRow(CMainDlgWnd& window, uikit::CControlUI* button);
// The timer's one tick: the confirmed calls leave the table and the list, wherever a list read
// has moved their rows meanwhile; the count stays.
void OnDeleteHistoryTick(CMainDlgWnd& window);
// `btn_redial` and `btn_extdial`: dials the row's number, as it stands or as an outside number.
void RedialHistoryRow(uikit::CControlUI* button, bool outside_line);
// Copies the selected row's number and caller name into the directory as an internal
// contact; false when there was nothing to copy (no row selected, the call gone from the
// table).
bool AddHistoryToDirectory();
// `his_add_addr`: the copy, then the message that it is done.
void CopyHistoryRowToDirectory(uikit::CControlUI* button);

}  // namespace app
