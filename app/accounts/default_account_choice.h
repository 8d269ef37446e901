// The three ways the user chooses the default account: the account menu, the settings panel's
// `acnt_outgoing` button (and the end of a save), a row of the more-lines list.
#pragma once

namespace app {

class CMainDlgWnd;

// Menu command ids of the account menu: the base plus the slot.
constexpr unsigned IDM_ACCOUNT_BASE = 500;

// An account-menu command; true when the id is one (500 to 502). A slot outside the engine is
// ignored without a word.
bool OnAccountMenuCommand(unsigned id);
// Makes the account of the selected `acnt_list` row the default and shows it again, or says
// that an account outside the engine cannot be the default.
void SetSelectedAccountDefault(CMainDlgWnd& window);
// Makes the account of the selected `more_line_cfg_list` row the default; the next status tick
// shows it. An account outside the engine gets the same box after a one-second pause.
void SetLineAccountDefault(CMainDlgWnd& window);

}  // namespace app
