// The two pop-up menus of the window: About/Quit, and the choice of the outgoing account.
// A chosen item reaches the window as WM_COMMAND with its id.
#pragma once

#include <span>
#include <string>

#include "app/accounts/account_slots.h"
#include "uikit/backend.h"

namespace app {

class CMainDlgWnd;

// Id of the account menu's header item; choosing it does nothing.
constexpr unsigned IDM_ACCOUNT_HEADER = 0;
// An account item's text: "user@server", cut to at most this many bytes.
constexpr size_t kAccountItemMaxBytes = 127;

uikit::PopupMenu BuildTrayMenu(const std::string& about_text, const std::string& quit_text);
// The header, a separator, then one item per configured slot with the id 500 + slot; only a
// registered account can be chosen.
uikit::PopupMenu BuildAccountMenu(const std::string& header_text,
                                  std::span<const AccountSlot> slots);

// Each menu opens at the cursor, with the window brought to the front first.
void ShowTrayMenu(CMainDlgWnd& window);
void ShowAccountMenu(CMainDlgWnd& window);

}  // namespace app
