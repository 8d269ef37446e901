// Deleting an account from the settings panel: a confirmed click arms a short timer, whose
// tick empties the slot and, when it was the default, picks and registers a new default.
#pragma once

namespace app {

class CMainDlgWnd;

// `acnt_del`: with a row selected, asks and on Yes starts TIMER_DELETE_ACCOUNT.
void AskToDeleteAccount(CMainDlgWnd& window);
// The timer's one tick: deletes the selected account and rebuilds the list.
void OnDeleteAccountTick(CMainDlgWnd& window);
// Empties the slot of the selected `acnt_list` row and takes it out of the engine.
void DeleteSelectedAccount();

}  // namespace app
