#include "app/shell/popup_menus.h"

#include "app/accounts/default_account_choice.h"
#include "app/shell/main_window.h"
#include "app/screen.h"
#include "app/store/text_encoding.h"
#include "platform/shell.h"
#include "uikit/kit.h"

namespace app {

namespace {

std::string AccountItemText(const AccountSlot& slot) {
    const std::string item = CutToBytes(slot.reg_user + "@" + slot.reg_srv, kAccountItemMaxBytes);
    return AnsiToWide(item, kAccountItemMaxBytes + 1);
}

void ShowAtCursor(CMainDlgWnd& window, const uikit::PopupMenu& menu) {
    window.SetForeground();
    platform::TrackPopupMenu(&window, menu, uikit::GetCursorPos());
}

}  // namespace

uikit::PopupMenu BuildTrayMenu(const std::string& about_text, const std::string& quit_text) {
    uikit::PopupMenu menu;
    menu.AppendItem(IDM_ABOUT, about_text);
    menu.AppendSeparator();
    menu.AppendItem(IDM_QUIT, quit_text);
    return menu;
}

uikit::PopupMenu BuildAccountMenu(const std::string& header_text,
                                  std::span<const AccountSlot> slots) {
    uikit::PopupMenu menu;
    menu.AppendItem(IDM_ACCOUNT_HEADER, header_text);
    menu.AppendSeparator();
    for (size_t slot = 0; slot < slots.size(); ++slot) {
        if (slots[slot].reg_srv.empty()) continue;
        menu.AppendItem(IDM_ACCOUNT_BASE + static_cast<unsigned>(slot),
                        AccountItemText(slots[slot]), slots[slot].registered);
    }
    return menu;
}

void ShowTrayMenu(CMainDlgWnd& window) {
    ShowAtCursor(window, BuildTrayMenu(SkinText("uistr_menu_about"), SkinText("uistr_menu_quit")));
}

void ShowAccountMenu(CMainDlgWnd& window) {
    ShowAtCursor(window, BuildAccountMenu(SkinText("uistr_ext_list_outgoing"), g_accounts));
}

}  // namespace app
