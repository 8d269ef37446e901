#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/shell/main_window.h"
#include "tests/app/accounts/account_phone_fixture.h"
#include "uikit/combo.h"

namespace {

using namespace app;
using Texts = std::vector<std::string>;
using AccountPanelTest = AccountPhoneTest;

constexpr const char* kFormFields[] = {"acnt_srv",     "acnt_port",         "acnt_name", "acnt_pwd",
                                       "acnt_timeout", "acnt_display_name", "acnt_isp",  "desk_answer_list"};

TEST_F(AccountPanelTest, FirstAccountIsSavedRegisteredAndMadeDefaultAndSurvivesARestart) {
    Registrar registrar;
    StartWith({});
    Click("setting");
    EXPECT_TRUE(Visible("acnt_new"));
    EXPECT_EQ(Text("acnt_port"), "8060");
    EXPECT_EQ(Text("acnt_timeout"), "60");
    EXPECT_TRUE(IsSelected("acnt_enabled"));

    FillForm(registrar, "1'00");
    SetText("acnt_display_name", "O'Brien 桌面");
    SetText("acnt_isp", "Tel'Co");
    Click("acnt_new");
    EXPECT_EQ(g_accounts[0].reg_srv, registrar.server());
    EXPECT_EQ(g_accounts[0].status, "Register..");
    EXPECT_FALSE(registrar.NextRegister().empty());
    EXPECT_EQ(g_defaultAccount, 0);
    EXPECT_TRUE(g_accounts[0].is_default);
    ASSERT_EQ(RowCount("acnt_list"), 1);
    EXPECT_EQ(SelectedRow("acnt_list"), 0);
    const Texts row = {"Tel'Co", "O'Brien 桌面", "1'00", "Soft Phone", "127.0.0.1", std::to_string(registrar.port()),
                       "Register.."};
    EXPECT_EQ(RowTexts("acnt_list", 0), row);
    EXPECT_FALSE(Visible("acnt_new"));
    EXPECT_TRUE(Visible("readonly_layer"));
    EXPECT_FALSE(Visible("edit_layer"));
    for (const char* field : kFormFields) EXPECT_FALSE(Control(field)->IsEnabled()) << field;
    EXPECT_EQ(Text("str1"), "Soft Phone");
    EXPECT_EQ(Text("str2"), "Enable");

    Restart();
    EXPECT_EQ(g_accounts[0].reg_disp_name, "O'Brien 桌面");
    EXPECT_EQ(g_accounts[0].reg_isp, "Tel'Co");
    EXPECT_EQ(g_defaultAccount, 0);
    Click("setting");
    EXPECT_EQ(RowTexts("acnt_list", 0)[1], "O'Brien 桌面");
    EXPECT_EQ(Text("acnt_display_name"), "O'Brien 桌面");
    EXPECT_EQ(Text("acnt_name"), "1'00");
}

TEST_F(AccountPanelTest, EditNewAndClearModesAndRefusedTexts) {
    Registrar registrar;
    StartWith({{registrar.server(), "100", true, true}});
    Click("setting");
    EXPECT_EQ(SelectedRow("acnt_list"), 0);
    EXPECT_EQ(Text("acnt_srv"), "127.0.0.1");

    Click("acnt_edit");
    EXPECT_TRUE(window_->m_editMode);
    EXPECT_TRUE(Visible("acnt_apply") && Visible("acnt_clear") && Visible("edit_layer"));
    EXPECT_FALSE(Visible("acnt_new") || Visible("readonly_layer"));
    for (const char* field : kFormFields) EXPECT_TRUE(Control(field)->IsEnabled()) << field;

    // A text past its limit is refused whole: nothing stored, the buttons go away.
    SetText("acnt_name", std::string(32, 'u'));
    Click("acnt_apply");
    EXPECT_EQ(g_accounts[0].reg_user, "100");
    EXPECT_FALSE(Visible("acnt_apply") || Visible("acnt_clear"));

    Click("acnt_new_btn");
    EXPECT_FALSE(window_->m_editMode);
    EXPECT_EQ(SelectedRow("acnt_list"), -1);
    EXPECT_EQ(Text("acnt_name"), "");
    EXPECT_EQ(Text("acnt_port"), "8060");
    EXPECT_EQ(Text("acnt_timeout"), "60");
    EXPECT_TRUE(IsSelected("soft_phone") && IsSelected("acnt_enabled"));
    EXPECT_TRUE(Visible("acnt_new") && Visible("acnt_clear") && Visible("edit_layer"));
    EXPECT_FALSE(Visible("acnt_apply"));

    Click("acnt_clear");
    EXPECT_EQ(Text("acnt_port"), "");
    EXPECT_EQ(Text("acnt_timeout"), "");
    EXPECT_FALSE(IsSelected("acnt_enabled"));
    EXPECT_TRUE(Visible("acnt_new"));

    // Choosing the phone type shows its own setting.
    SelectOption("desk_phone", true);
    EXPECT_FALSE(Visible("timeout_box"));
    EXPECT_TRUE(Visible("desk_answer_box"));
    SelectOption("soft_phone", true);
    EXPECT_TRUE(Visible("timeout_box"));
    EXPECT_FALSE(Visible("desk_answer_box"));
}

TEST_F(AccountPanelTest, AFourthAccountIsRefusedWithTheLimitBox) {
    Registrar a, b, c, d;
    StartWith({{a.server(), "100"}, {b.server(), "200"}, {c.server(), "300"}});
    Click("setting");
    Click("acnt_new_btn");
    EXPECT_EQ(BoxTexts(), Texts{"Max Account number is 3"});
    EXPECT_EQ(backend_->MessageBoxes()[0].type, uikit::MB_ICONINFORMATION);
    // Clearing an edited form turns the apply into a new account, refused as well.
    Click("acnt_edit");
    Click("acnt_clear");
    FillForm(d, "400");
    Click("acnt_apply");
    EXPECT_EQ(BoxTexts(), (Texts{"Max Account number is 3", "Max Account number is 3"}));
    EXPECT_EQ(g_accounts[0].reg_user, "100");
    EXPECT_EQ(RowCount("acnt_list"), 3);
}

TEST_F(AccountPanelTest, EditAfterDeletingTheFirstSlotRewritesTheRowsOwnSlot) {
    Registrar a, b, c;
    StartWith({{a.server(), "100"}, {b.server(), "200"}, {c.server(), "300"}});
    Click("setting");
    DeleteRow(0);
    ASSERT_EQ(RowCount("acnt_list"), 2);
    SelectRow("acnt_list", 0);
    EXPECT_EQ(Text("acnt_name"), "200");
    Click("acnt_edit");
    SetText("acnt_display_name", "Edited");
    Click("acnt_apply");
    EXPECT_TRUE(g_accounts[0].reg_srv.empty());
    EXPECT_EQ(g_accounts[1].reg_disp_name, "Edited");
    EXPECT_EQ(g_accounts[1].status, "Register..");
    EXPECT_NE(g_accounts[1].acc_id, -1);
    EXPECT_EQ(RowCount("acnt_list"), 2);
    EXPECT_EQ(SelectedRow("acnt_list"), 0);
    EXPECT_EQ(g_defaultAccount, 1) << "saving a soft phone makes it the default";

    // Configured slots move up at the next start.
    Restart();
    EXPECT_EQ(g_accounts[0].reg_user, "200");
    EXPECT_EQ(g_accounts[1].reg_user, "300");
    EXPECT_TRUE(g_accounts[2].reg_srv.empty());
    EXPECT_EQ(g_defaultAccount, 0);
}

TEST_F(AccountPanelTest, DisablingTheEditedAccountTakesItOutAndRefusesItAsDefault) {
    Registrar registrar;
    StartWith({{registrar.server(), "100", true, true}});
    Click("setting");
    Click("acnt_edit");
    SelectOption("acnt_enabled", false);
    Click("acnt_apply");
    EXPECT_EQ(g_accounts[0].status, "Disabled");
    EXPECT_EQ(g_accounts[0].acc_id, -1);
    EXPECT_FALSE(g_accounts[0].is_enable);
    EXPECT_EQ(BoxTexts(), Texts{"Account is disabled"});
    EXPECT_EQ(Text("str2"), "Disable");
}

// Which account is the default after a new one is saved, by the kind of the new one.
TEST_F(AccountPanelTest, NewAccountsAndTheDefault) {
    struct NewAccountCase {
        const char* what;
        bool existing;
        bool desk_phone;
        int default_after;
    };
    const NewAccountCase cases[] = {
        {"second soft phone: the first row stays default", true, false, 0},
        {"second desk phone: the default is unchanged", true, true, 0},
        {"only account, a desk phone: it becomes default", false, true, 0},
    };
    for (const NewAccountCase& c : cases) {
        SCOPED_TRACE(c.what);
        Registrar first, added;
        std::vector<StoredAccount> stored;
        if (c.existing) stored.push_back({first.server(), "100", true, true});
        StartWith(stored);
        Click("setting");
        Click("acnt_new_btn");
        FillForm(added, "200");
        if (c.desk_phone) {
            SelectOption("desk_phone", true);
            dynamic_cast<uikit::CComboUI*>(Control("desk_answer_list"))->SelectItem(1);
        }
        Click("acnt_new");
        const size_t new_slot = c.existing ? 1 : 0;
        EXPECT_EQ(g_accounts[new_slot].phone_type, c.desk_phone);
        EXPECT_EQ(g_accounts[new_slot].desk_answer_type, c.desk_phone);
        EXPECT_EQ(g_defaultAccount, c.default_after);
        EXPECT_EQ(SelectedRow("acnt_list"), 0);
        if (c.existing) {
            EXPECT_FALSE(g_accounts[1].is_default);
        }
        if (c.desk_phone) {
            SelectRow("acnt_list", static_cast<int>(new_slot));  // its read-only view
            EXPECT_EQ(Text("str1"), "Desk Phone");
            EXPECT_TRUE(Visible("desk_answer_box"));
            EXPECT_EQ(dynamic_cast<uikit::CComboUI*>(Control("desk_answer_list"))->GetCurSel(), 1);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(AccountPanelTest, DeletingTheDefaultPicksARegisteredOneElseTheLastEnabled) {
    Registrar a, b, c;
    StartWith({{a.server(), "100", true, true}, {b.server(), "200"}, {c.server(), "300"}});
    AnswerNextRegister(b, 200);
    ASSERT_TRUE(PumpUntil([] { return g_accounts[1].registered; }));
    EXPECT_FALSE(a.NextRegister().empty());
    Click("setting");
    DeleteRow(0);
    EXPECT_EQ(g_defaultAccount, 1);
    EXPECT_TRUE(g_accounts[1].is_default);
    EXPECT_EQ(g_accounts[1].status, "Register..");
    EXPECT_FALSE(b.NextRegister().empty()) << "the new default is added again";
    EXPECT_TRUE(g_accounts[0].reg_srv.empty() && g_accounts[0].status.empty());
    EXPECT_EQ(g_accounts[0].acc_id, -1);

    // Now no account is registered: the last enabled one follows.
    g_accounts[1].registered = false;
    SelectRow("acnt_list", 0);
    DeleteRow(0);
    EXPECT_EQ(g_defaultAccount, 2);
    EXPECT_EQ(RowCount("acnt_list"), 1);
}

TEST_F(AccountPanelTest, DeletingTheOnlyAccountLeavesNoUsableDefault) {
    Registrar registrar;
    StartWith({{registrar.server(), "100", true, true}});
    Click("setting");
    // No row selected, or the question answered No: nothing happens.
    SelectRow("acnt_list", -1);
    Click("acnt_del");
    EXPECT_TRUE(BoxTexts().empty());
    SelectRow("acnt_list", 0);
    Click("acnt_del");
    EXPECT_EQ(BoxTexts(), Texts{"Delete this account ?"});
    backend_->AdvanceClock(100);
    EXPECT_EQ(RowCount("acnt_list"), 1);

    DeleteRow(0);
    EXPECT_EQ(RowCount("acnt_list"), 0);
    EXPECT_EQ(g_defaultAccount, 0);
    EXPECT_EQ(backend_->TimerPeriod(window_, TIMER_DELETE_ACCOUNT), std::nullopt);
    backend_->AdvanceClock(1000);
    for (const char* label : {"stat_ext", "isp", "stat_disp"}) EXPECT_EQ(Text(label), "{f 2}{/f}") << label;
    EXPECT_EQ(Text("soft-phone"), "");
    EXPECT_EQ(Text("account_status"), "");
}

TEST_F(AccountPanelTest, StoredServerTextsAreShownWhole) {
    Registrar registrar;
    StoredAccount long_server{"host-of-thirty-one-characters-x:1234567", "100", false};
    StoredAccount no_port{"pbx.example", "200", false};
    StartWith({long_server, no_port});
    Click("setting");
    EXPECT_EQ(RowTexts("acnt_list", 0)[4], "host-of-thirty-one-characters-x");
    EXPECT_EQ(RowTexts("acnt_list", 0)[5], "1234567");
    EXPECT_EQ(Text("acnt_srv"), "host-of-thirty-one-characters-x");
    EXPECT_EQ(Text("acnt_port"), "1234567");
    EXPECT_EQ(RowTexts("acnt_list", 1)[4], "pbx.example");
    EXPECT_EQ(RowTexts("acnt_list", 1)[5], "");
    SelectRow("acnt_list", 1);
    EXPECT_EQ(Text("acnt_srv"), "pbx.example");
    EXPECT_EQ(Text("acnt_port"), "");
    EXPECT_EQ(Text("str2"), "Disable");
}

}  // namespace
