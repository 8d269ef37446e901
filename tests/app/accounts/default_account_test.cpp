#include <gtest/gtest.h>

#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/phone_tables.h"

namespace {

using namespace app;

AccountSlot Slot(const char* login, bool enabled, bool registered) {
    AccountSlot slot;
    slot.reg_srv = "127.0.0.1:5060";
    slot.login = login;
    slot.reg_user = login;
    slot.is_enable = enabled;
    slot.registered = registered;
    return slot;
}

class DefaultAccountTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPhoneTables(); }
};

TEST_F(DefaultAccountTest, MakeDefaultLeavesExactlyOneFlag) {
    g_accounts[0].is_default = true;
    g_accounts[2].is_default = true;
    MakeDefaultAccount(1);
    EXPECT_EQ(g_defaultAccount, 1);
    EXPECT_FALSE(g_accounts[0].is_default);
    EXPECT_TRUE(g_accounts[1].is_default);
    EXPECT_FALSE(g_accounts[2].is_default);
}

struct NewDefaultCase {
    const char* what;
    std::array<AccountSlot, ACCOUNT_SLOT_COUNT> slots;
    size_t expected;
};

TEST_F(DefaultAccountTest, SlotForNewDefaultPrefersRegisteredThenLastEnabled) {
    const AccountSlot none;
    const NewDefaultCase cases[] = {
        {"first registered", {Slot("a", true, false), Slot("b", true, true), Slot("c", true, true)}, 1},
        {"no registered: last enabled", {Slot("a", true, false), Slot("b", true, false), none}, 1},
        {"disabled ones are skipped", {Slot("a", true, false), Slot("b", false, true), Slot("c", false, false)}, 0},
        {"registered but disabled", {none, Slot("b", false, true), Slot("c", true, false)}, 2},
        {"nothing left", {none, Slot("b", false, false), none}, 0},
    };
    for (const NewDefaultCase& c : cases) {
        g_accounts = c.slots;
        EXPECT_EQ(SlotForNewDefault(), c.expected) << c.what;
    }
}

TEST_F(DefaultAccountTest, DeskPhoneModeNeedsADefaultThatIsADeskPhone) {
    g_accounts[1].phone_type = true;
    EXPECT_FALSE(DefaultAccountIsDeskPhone());
    g_defaultAccount = 0;
    EXPECT_FALSE(DefaultAccountIsDeskPhone());
    g_defaultAccount = 1;
    EXPECT_TRUE(DefaultAccountIsDeskPhone());
}

}  // namespace
