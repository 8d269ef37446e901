#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/shell/main_window.h"
#include "app/shell/popup_menus.h"

namespace {

using namespace app;

struct ShownItem {
    unsigned id;
    std::string text;
    bool separator;
    bool enabled;
    bool operator==(const ShownItem&) const = default;
};

std::vector<ShownItem> Shown(const uikit::PopupMenu& menu) {
    std::vector<ShownItem> items;
    for (const uikit::MenuItem& item : menu.items) {
        items.push_back({item.id, item.separator ? "" : item.text, item.separator,
                         !item.separator && item.enabled});
    }
    return items;
}

AccountSlot Configured(const std::string& user, const std::string& server, bool registered) {
    AccountSlot slot;
    slot.reg_user = user;
    slot.reg_srv = server;
    slot.registered = registered;
    return slot;
}

const ShownItem kHeader{0, "Pick", false, true};
const ShownItem kSeparator{0, "", true, false};

TEST(AccountMenu, ItemsFollowTheConfiguredSlotsAndKeepTheirIds) {
    struct Case {
        const char* name;
        std::array<AccountSlot, 3> slots;
        std::vector<ShownItem> expected;
    };
    const Case cases[] = {
        {"no account", {}, {kHeader, kSeparator}},
        {"slots 0 and 2",
         {Configured("100", "pbx:5060", true), AccountSlot{}, Configured("300", "10.0.0.1", true)},
         {kHeader, kSeparator, {500, "100@pbx:5060", false, true}, {502, "300@10.0.0.1", false, true}}},
        {"unregistered is greyed",
         {Configured("100", "pbx", false), Configured("200", "pbx", true), AccountSlot{}},
         {kHeader, kSeparator, {500, "100@pbx", false, false}, {501, "200@pbx", false, true}}},
        {"a user without a server is not configured",
         {Configured("100", "", true), AccountSlot{}, AccountSlot{}},
         {kHeader, kSeparator}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shown(BuildAccountMenu("Pick", c.slots)), c.expected);
    }
}

TEST(AccountMenu, LongItemTextIsCutToItsBufferNeverInsideACharacter) {
    const std::string user(kAccountNameMaxBytes, 'u');
    const auto item_text = [&](const std::string& server) {
        return BuildAccountMenu("", std::array{Configured(user, server, true)}).items[2].text;
    };
    // 63 + 1 + 127 bytes need more than the buffer: the first 127 are kept.
    const std::string full = user + "@" + std::string(kAccountServerMaxBytes, 's');
    EXPECT_EQ(item_text(std::string(kAccountServerMaxBytes, 's')), full.substr(0, kAccountItemMaxBytes));
    // A three-byte character that would end at byte 129 is left out whole.
    EXPECT_EQ(item_text(std::string(62, 's') + "\xE6\x97\xA5"), user + "@" + std::string(62, 's'));
}

TEST(AccountMenu, HostileStoredTextsAreShownAsTheyAre) {
    const std::array<AccountSlot, 3> slots{Configured("a'b\"%s%n{b}", "x'--", true)};
    EXPECT_EQ(BuildAccountMenu("", slots).items[2].text, "a'b\"%s%n{b}@x'--");
}

TEST(TrayMenu, AboutSeparatorQuit) {
    EXPECT_EQ(Shown(BuildTrayMenu("About(&A)", "Quit(&Q)")),
              (std::vector<ShownItem>{{IDM_ABOUT, "About(&A)", false, true},
                                      kSeparator,
                                      {IDM_QUIT, "Quit(&Q)", false, true}}));
}

}  // namespace
