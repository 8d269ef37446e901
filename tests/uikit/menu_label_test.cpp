#include <gtest/gtest.h>

#include "uikit/gtk/menu_label.h"

namespace {

TEST(MenuLabel, AccessKeysBecomeGtkMnemonics) {
    const struct {
        const char* text;
        const char* label;
    } cases[] = {
        {"About(&A)", "About(_A)"},
        {"&Quit", "_Quit"},
        {"Tom && Jerry", "Tom & Jerry"},
        {"user_1@host", "user__1@host"},
        {"trailing&", "trailing&"},
        {"退出(&X)", "退出(_X)"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(uikit::gtk::MnemonicLabel(c.text), c.label) << c.text;
}

}  // namespace
