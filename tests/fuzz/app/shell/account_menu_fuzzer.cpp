// Stored account texts anyone may have edited, shown as account menu items: building the menu
// never crashes, each configured slot keeps its own id and every item text is valid UTF-8.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/accounts/default_account_choice.h"
#include "app/shell/popup_menus.h"
#include "app/store/text_encoding.h"

using namespace app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::array<AccountSlot, ACCOUNT_SLOT_COUNT> slots;
    size_t configured = 0;
    for (AccountSlot& slot : slots) {
        const size_t cut = input.find('\0');
        slot.reg_user = std::string(input.substr(0, cut));
        input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
        const size_t next = input.find('\0');
        slot.reg_srv = std::string(input.substr(0, next));
        input = next == std::string_view::npos ? std::string_view() : input.substr(next + 1);
        slot.registered = slot.reg_user.size() % 2 == 0;
        if (!slot.reg_srv.empty()) ++configured;
    }
    const uikit::PopupMenu menu = BuildAccountMenu("header", slots);
    if (menu.items.size() != 2 + configured) std::abort();
    for (size_t i = 2; i < menu.items.size(); ++i) {
        const uikit::MenuItem& item = menu.items[i];
        const size_t slot = item.id - IDM_ACCOUNT_BASE;
        if (slot >= slots.size() || slots[slot].reg_srv.empty()) std::abort();
        if (item.enabled != slots[slot].registered) std::abort();
        if (AnsiToUtf8(item.text) != item.text) std::abort();
    }
    return 0;
}
