// The account form of the settings panel: the read-only view of one slot, the edit and new
// modes, saving and clearing.
#pragma once

#include <cstddef>

namespace app {

class CMainDlgWnd;

// Shows the slot read-only: its texts in the fields, its phone type and enabled state in the
// read-only labels, the fields disabled.
void ShowAccountDetails(size_t slot);
// Edit mode for the account of the selected row.
void StartAccountEdit(CMainDlgWnd& window);
// New mode with an empty form, or the limit box when three accounts exist.
void StartNewAccount(CMainDlgWnd& window);
// Stores the form into the edited slot or the first empty one and adds it to the engine.
// False when nothing was stored because a field is missing or too long, or three accounts
// exist.
bool SaveAccountForm(CMainDlgWnd& window);
// Empties the form; a later save stores a new account.
void ClearAccountForm(CMainDlgWnd& window);

}  // namespace app
