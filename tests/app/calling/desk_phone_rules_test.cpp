// Rules of the desk-phone bridge that need no second party: which call is the intercom call,
// and what the user is told when the desk phone cannot be called (the engine is not running,
// so every call request is refused).
#include <gtest/gtest.h>

#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/calling/desk_phone_bridge.h"
#include "app/calling/intercom_call.h"
#include "app/calling/lines.h"
#include "app/calling/sip_uri_match.h"
#include "app/phone_tables.h"
#include "tests/app/calling/fake_screen.h"
#include "uikit/headless/headless_backend.h"
#include "uikit/kit.h"

namespace {

using namespace app;

constexpr const char* kOwnAddress = "<sip:100@127.0.0.1:5070>";

sua::CallInfo Call(sua::CallId id, const std::string& local, const std::string& remote) {
    sua::CallInfo info;
    info.id = id;
    info.local_info = local;
    info.remote_info = remote;
    return info;
}

class DeskPhoneRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(uikit::InitUiKit(uikit::BackendKind::kHeadless));
        backend_ = static_cast<uikit::headless::HeadlessBackend*>(uikit::ActiveBackend());
        for (const auto& [name, text] : {std::pair{"uistr_remote_ok", "Remote connected"},
                                         std::pair{"uistr_local_ok", "Local handle connected"},
                                         std::pair{"uistr_dial_local_err", "Connect local handle failed."},
                                         std::pair{"uistr_dial_local_retry", "Retry?"}})
            screen_.controls[name].text = text;
        g_services.screen = &screen_;
        ResetPhoneTables();
        InstallDeskPhoneBridge(g_services);
        g_accounts[0].phone_type = true;
        g_defaultAccount = 0;
    }
    void TearDown() override {
        ResetPhoneTables();
        g_services = {};
        uikit::ShutdownUiKit();
    }

    FakeScreen screen_;
    uikit::headless::HeadlessBackend* backend_ = nullptr;
};

TEST_F(DeskPhoneRulesTest, IntercomCallIsTheOwnCallToItsOwnAddress) {
    struct Case {
        const char* what;
        sua::CallId known_intercom;
        sua::CallInfo call;
        bool intercom;
    };
    const Case cases[] = {
        {"the placed call to the own address", 4, Call(4, kOwnAddress, kOwnAddress), true},
        {"the exchange's To with a name, a tag and a parameter", 4,
         Call(4, kOwnAddress, "\"Desk 100\" <sip:100@127.0.0.1:5070;transport=UDP>;tag=9x"), true},
        {"an escaped user", 4, Call(4, kOwnAddress, "<sip:%31%300@127.0.0.1:5070>"), true},
        {"another port", 4, Call(4, kOwnAddress, "<sip:100@127.0.0.1:5071>"), false},
        {"no port against an explicit one", 4, Call(4, kOwnAddress, "<sip:100@127.0.0.1>"), false},
        {"another user", 4, Call(4, kOwnAddress, "<sip:101@127.0.0.1:5070>"), false},
        {"a user parameter in one only", 4, Call(4, kOwnAddress, "<sip:100@127.0.0.1:5070;user=phone>"), false},
        {"a caller whose From equals its To", 4, Call(6, kOwnAddress, kOwnAddress), false},
        {"no intercom call placed", -1, Call(-1, kOwnAddress, kOwnAddress), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_intercomCallId = c.known_intercom;
        EXPECT_EQ(IsIntercomCall(c.call), c.intercom);
    }
    g_intercomCallId = -1;
}

TEST_F(DeskPhoneRulesTest, RefusedIntercomCallLeavesTheTalkOnThePc) {
    g_lineCallIds[0] = 3;
    OnDeskPhoneCallConfirmed(Call(3, kOwnAddress, "<sip:2001@127.0.0.1:5080>"));
    EXPECT_TRUE(g_remoteAnswered);
    EXPECT_EQ(g_intercomCallId, -1);
    EXPECT_EQ(screen_.Text("stat_inter"), "Remote connected");
    ASSERT_EQ(backend_->MessageBoxes().size(), 1u);
    EXPECT_EQ(backend_->MessageBoxes()[0].text, "Connect local handle failed.");
    EXPECT_EQ(backend_->MessageBoxes()[0].type, uikit::MB_ICONQUESTION);
}

TEST_F(DeskPhoneRulesTest, RefusedRetryShowsNothingMore) {
    uikit::headless::Responder responder;
    responder.message_box = [](const uikit::headless::MessageBoxCall&) { return uikit::IDOK; };
    backend_->SetResponder(responder);
    g_lineCallIds[0] = 3;
    g_remoteAnswered = true;
    g_intercomCallId = 4;
    OnDeskPhoneCallDisconnected(Call(4, kOwnAddress, kOwnAddress));
    ASSERT_EQ(backend_->MessageBoxes().size(), 1u);
    EXPECT_EQ(backend_->MessageBoxes()[0].text, "Retry?");
    EXPECT_EQ(g_intercomCallId, -1);
    EXPECT_TRUE(g_remoteAnswered);
}

TEST_F(DeskPhoneRulesTest, OutsideCallsOnOtherLinesLeaveTheBridgeAlone) {
    g_lineCallIds[1] = 7;
    OnDeskPhoneCallConfirmed(Call(7, kOwnAddress, "<sip:2001@127.0.0.1:5080>"));
    EXPECT_FALSE(g_remoteAnswered);
    EXPECT_EQ(screen_.Text("stat_inter"), "");
    EXPECT_TRUE(backend_->MessageBoxes().empty());
}

TEST_F(DeskPhoneRulesTest, SipUrisCompareByTheirParts) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"sip:100@pbx.example:5060", "\"Desk\" <sip:100@PBX.example:5060>;tag=1", true},
        {"<sip:%31%300@pbx>", "sip:100@pbx", true},
        {"<SIP:100@pbx;transport=udp>", "<sip:100@pbx>", true},
        {"<sip:100@pbx;transport=udp>", "<sip:100@pbx;transport=tcp>", false},
        {"<sip:100@pbx;maddr=10.0.0.1>", "<sip:100@pbx>", false},
        {"<sip:Alice@pbx>", "<sip:alice@pbx>", false},
        {"<sips:100@pbx>", "<sip:100@pbx>", false},
        {"<sip:100@[::1]:5060>", "<sip:100@[::1]:5060>", true},
        {"<sip:100@[::1]>", "<sip:100@[::1]:5060>", false},
        {"<sip:100:secret@pbx>", "<sip:100@pbx>", true},
        {"<sip:pbx>", "<sip:pbx>", true},
        {"", "", false},
        {"<sip:100@", "<sip:100@", false},
        {"tel:100", "tel:100", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameSipUri(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameSipUri(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

TEST_F(DeskPhoneRulesTest, LateEndOfAReplacedIntercomCallLeavesTheNextOneAlone) {
    uikit::headless::Responder responder;
    responder.message_box = [](const uikit::headless::MessageBoxCall&) { return uikit::IDCANCEL; };
    backend_->SetResponder(responder);
    // The last outside call was bridged to the desk phone by intercom call 4.
    g_remoteAnswered = true;
    g_deskAnswered = true;
    g_intercomCallId = 4;
    // The next outside call is answered before the end of call 4 is reported; the phone then
    // rings the desk phone again with call 9.
    g_lineCallIds[0] = 8;
    OnDeskPhoneCallConfirmed(Call(8, kOwnAddress, "<sip:2001@127.0.0.1:5080>"));
    EXPECT_TRUE(IsRetiredIntercomCall(4));
    g_intercomCallId = 9;
    const size_t boxes_before = backend_->MessageBoxes().size();

    OnDeskPhoneCallDisconnected(Call(4, kOwnAddress, kOwnAddress));
    EXPECT_FALSE(g_deskAnswered);
    // Call 9 goes unanswered: the user is asked to ring again, and the outside call stays.
    OnDeskPhoneCallDisconnected(Call(9, kOwnAddress, kOwnAddress));
    ASSERT_EQ(backend_->MessageBoxes().size(), boxes_before + 1);
    EXPECT_EQ(backend_->MessageBoxes().back().text, "Retry?");
    EXPECT_TRUE(g_remoteAnswered);
    EXPECT_EQ(screen_.Text("stat_inter"), "Remote connected");
}

}  // namespace
