#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/accounts/account_registration.h"
#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/shell/main_window.h"
#include "tests/app/accounts/account_phone_fixture.h"
#include "uikit/list.h"

namespace {

using namespace app;
using namespace std::chrono_literals;

TEST(RegStatusLabelTest, FailuresOfADisabledSlotKeepItsText) {
    struct LabelCase {
        int status;
        std::string_view enabled;
        std::string_view disabled;
    };
    const LabelCase cases[] = {
        {200, kStatusOnline, kStatusOnline},
        {403, kStatusPasswordError, kStatusPasswordError},
        {404, kStatusAccountError, kStatusAccountError},
        {408, kStatusTimeout, ""},
        {503, kStatusTimeout, ""},
        {401, kStatusRetryCode, ""},
        {70009, kStatusRetryCode, ""},
    };
    for (const LabelCase& c : cases) {
        EXPECT_EQ(RegStatusLabel(c.status, true), c.enabled) << c.status;
        EXPECT_EQ(RegStatusLabel(c.status, false), c.disabled) << c.status;
    }
}

using AccountRegistrationPhoneTest = AccountPhoneTest;

TEST_F(AccountRegistrationPhoneTest, StatusTextsFollowTheRegistrarAndTheMinuteRetries) {
    Registrar registrar;
    StartWith({{registrar.server(), "100", true, true}});
    EXPECT_EQ(g_defaultAccount, 0);
    EXPECT_EQ(g_accounts[0].status, "Register..");
    struct ReportCase {
        int code;
        const char* text;
    };
    const ReportCase cases[] = {{401, "Error:401 ,retry.."}, {403, "Password Error"}, {404, "Account Error"},
                                {408, "Timeout"},            {503, "Timeout"},        {200, "Online"}};
    for (const ReportCase& c : cases) {
        // The first REGISTER comes from the start, each later one from the minute tick.
        AnswerNextRegister(registrar, c.code);
        ASSERT_TRUE(PumpUntil([&] { return g_accounts[0].status == c.text; })) << c.code;
        EXPECT_EQ(g_accounts[0].registered, c.code == 200);
        backend_->AdvanceClock(1000);
        EXPECT_EQ(Text("account_status"), c.code == 200 ? "Online" : "Offline");
        if (c.code == 200) break;
        backend_->AdvanceClock(59000);
        EXPECT_EQ(g_accounts[0].status, c.text) << "kept until the next report";
    }
    EXPECT_EQ(Text("stat_ext"), "{f 2}100{/f}");
    EXPECT_EQ(Text("soft-phone"), "Soft Phone");
    EXPECT_EQ(RowTexts("more_line_cfg_list", 0), (std::vector<std::string>{"ISP", "Name", "100", "Online"}));
    // A registered account is left alone by the minute tick.
    backend_->AdvanceClock(60000);
    EXPECT_EQ(registrar.NextRegister(300ms), "");
}

TEST_F(AccountRegistrationPhoneTest, StatusTickRepaintsOnlyTheLabelThatChanged) {
    Registrar registrar;
    StartWith({{registrar.server(), "100", true, true}});
    AnswerNextRegister(registrar, 200);
    ASSERT_TRUE(PumpUntil([] { return g_accounts[0].registered; }));
    backend_->AdvanceClock(1000);
    auto* more_lines = dynamic_cast<uikit::CListUI*>(Control("more_line_cfg_list"));
    const uikit::CControlUI* row = more_lines->GetItemAt(0);
    window_->m_pm.UpdateLayout();  // as the first paint does
    backend_->TakeInvalidated(window_);

    backend_->AdvanceClock(3000);
    EXPECT_TRUE(backend_->TakeInvalidated(window_).empty()) << "ticks that change nothing paint nothing";
    EXPECT_FALSE(window_->m_pm.IsUpdateNeeded()) << "nor lay the window out";
    EXPECT_EQ(more_lines->GetItemAt(0), row) << "the unchanged list is kept";

    g_accounts[0].registered = false;
    backend_->AdvanceClock(1000);
    EXPECT_EQ(Text("account_status"), "Offline");
    EXPECT_EQ(backend_->TakeInvalidated(window_), std::vector<uikit::UiRect>{Control("account_status")->GetPos()});
    EXPECT_FALSE(window_->m_pm.IsUpdateNeeded());
}

TEST_F(AccountRegistrationPhoneTest, StatusTickClearsTheMoreLinesSelectionRepaintingOnlyThatRow) {
    Registrar registrar;
    StartWith({{registrar.server(), "100", true, true}, {registrar.server(), "200", false}});
    AnswerNextRegister(registrar, 200);
    ASSERT_TRUE(PumpUntil([] { return g_accounts[0].registered; }));
    backend_->AdvanceClock(1000);
    Click("more_line");
    auto* more_lines = dynamic_cast<uikit::CListUI*>(Control("more_line_cfg_list"));
    ASSERT_EQ(more_lines->GetCount(), 2);
    window_->m_pm.UpdateLayout();

    // Each choice of the disabled account is answered, the second one too.
    for (int choice = 1; choice <= 2; ++choice) {
        SelectRow("more_line_cfg_list", 1);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>(choice, "Account is disabled"));
        backend_->TakeInvalidated(window_);
        backend_->AdvanceClock(1000);
        EXPECT_EQ(more_lines->GetCurSel(), -1) << choice;
        EXPECT_EQ(backend_->TakeInvalidated(window_), std::vector<uikit::UiRect>{more_lines->GetItemAt(1)->GetPos()})
            << "only the row that was selected is repainted";
    }
}

TEST_F(AccountRegistrationPhoneTest, ReportIsReadAsTheAccountWasWhenTheEngineMadeIt) {
    Registrar registrar;
    StartWith({{registrar.server(), "100", true, true}});
    AnswerNextRegister(registrar, 404);
    ASSERT_TRUE(PumpUntil([] { return g_accounts[0].status == "Account Error"; }));

    // The minute tick registers again; the answer is reported, then the account is replaced
    // by a new one before the GUI thread handles the report.
    backend_->AdvanceClock(60000);
    const std::string retry = registrar.NextRegister();
    ASSERT_FALSE(retry.empty());
    registrar.Answer(retry, 403, sua::transport_port());
    const auto until = std::chrono::steady_clock::now() + 5s;
    sua::AccInfo info;
    while ((sua::acc_get_info(g_accounts[0].acc_id, &info) != sua::SUCCESS || info.status != 403) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(info.status, 403);
    sua::acc_del(g_accounts[0].acc_id);
    g_accounts[0].acc_id = AddSipAccount(g_accounts[0]);
    ASSERT_TRUE(PumpUntil([] { return g_accounts[0].status == "Password Error"; }));

    // A report made for an account the slot no longer holds, though the id is the same.
    sua::AccInfo earlier;
    earlier.id = g_accounts[0].acc_id;
    earlier.acc_uri = "sip:100@127.0.0.1:1";
    earlier.status = 200;
    OnRegState(earlier);
    EXPECT_EQ(g_accounts[0].status, "Password Error");
    EXPECT_FALSE(g_accounts[0].registered);
}

TEST_F(AccountRegistrationPhoneTest, StartupAddsEnabledRowsAndTheLastFlaggedOneIsTheDefault) {
    Registrar soft;
    Registrar disabled;
    Registrar desk;
    StoredAccount desk_row{desk.server(), "300", true, true};
    desk_row.desk_phone = true;
    StartWith({{soft.server(), "100", true, true}, {disabled.server(), "200", false, true}, desk_row});
    EXPECT_EQ(g_defaultAccount, 2);
    EXPECT_TRUE(g_accounts[0].is_default && g_accounts[1].is_default && g_accounts[2].is_default);
    EXPECT_EQ(g_accounts[1].acc_id, -1);
    EXPECT_EQ(g_accounts[1].status, "Disabled");
    EXPECT_NE(g_accounts[2].acc_id, -1);
    EXPECT_EQ(g_accounts[2].status, "Register..");
    AnswerNextRegister(soft, 404);
    ASSERT_TRUE(PumpUntil([] { return g_accounts[0].status == "Account Error"; }));
    EXPECT_EQ(desk.NextRegister(300ms), "");
    EXPECT_EQ(disabled.NextRegister(0ms), "");

    backend_->AdvanceClock(1000);
    EXPECT_TRUE(Visible("stat_inter"));
    EXPECT_FALSE(Visible("account_status"));
    EXPECT_EQ(Text("soft-phone"), "Desk Phone");
    // Every flagged row looks selected in the more-lines list, the disabled one too.
    auto* more_lines = dynamic_cast<uikit::CListUI*>(Control("more_line_cfg_list"));
    ASSERT_EQ(more_lines->GetCount(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(more_lines->GetItemAt(row)->GetBkColor(), 0xFFE4E0AAu) << row;

    // While the default is a desk phone the minute tick retries nothing.
    backend_->AdvanceClock(60000);
    EXPECT_EQ(soft.NextRegister(300ms), "");
}

TEST_F(AccountRegistrationPhoneTest, DisabledDefaultRowLeavesNoDefault) {
    Registrar registrar;
    StartWith({{registrar.server(), "100", false, true}});
    EXPECT_EQ(g_defaultAccount, -1);
    SetText("stat_ext", "stale");
    backend_->AdvanceClock(1000);
    EXPECT_EQ(Text("stat_ext"), "");
}

TEST_F(AccountRegistrationPhoneTest, DefaultChosenFromTheMenuOrTheMoreLinesList) {
    Registrar soft;
    Registrar disabled;
    Registrar desk;
    StoredAccount desk_row{desk.server(), "300"};
    desk_row.desk_phone = true;
    StartWith({{soft.server(), "100", true, true}, {disabled.server(), "200", false}, desk_row});
    AnswerNextRegister(soft, 200);
    window_->SendMessage(uikit::WM_COMMAND, 501);
    EXPECT_EQ(g_defaultAccount, 0) << "a slot outside the engine is ignored";
    EXPECT_TRUE(BoxTexts().empty());
    window_->SendMessage(uikit::WM_COMMAND, 502);
    EXPECT_EQ(g_defaultAccount, 2);
    window_->SendMessage(uikit::WM_COMMAND, 500);
    EXPECT_EQ(g_defaultAccount, 0);

    backend_->AdvanceClock(1000);
    auto* more_lines = dynamic_cast<uikit::CListUI*>(Control("more_line_cfg_list"));
    more_lines->SelectItem(1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Account is disabled"});
    EXPECT_EQ(g_defaultAccount, 0);
    more_lines->SelectItem(2);
    EXPECT_EQ(g_defaultAccount, 2);
    EXPECT_FALSE(g_accounts[0].is_default);
    EXPECT_EQ(more_lines->GetItemAt(0)->GetBkColor(), 0xFFE4E0AAu) << "redrawn at the next tick only";
    backend_->AdvanceClock(1000);
    EXPECT_EQ(more_lines->GetItemAt(0)->GetBkColor(), 0u);
    EXPECT_EQ(more_lines->GetItemAt(2)->GetBkColor(), 0xFFE4E0AAu);
}

}  // namespace
