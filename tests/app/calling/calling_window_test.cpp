// Calling from the main window itself: keys, buttons and line options reach the calling code
// through the window's message map and notification dispatch, on the headless kit with the
// real engine and a scripted SIP peer.
#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/calling/lines.h"
#include "tests/app/phone_fixture.h"
#include "tools/sip-peer/scripted_peer.h"
#include "uikit/button.h"
#include "uikit/messages.h"

namespace {

using namespace app;
using namespace sua::test;

constexpr int kSipPort = 24000;
constexpr int kRtpPort = 24100;
constexpr unsigned kPeerRtpPort = 24900;

class CallingWindowTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        PrepareDatabase(kSipPort, kRtpPort);
        ASSERT_NE(Start(), nullptr);
        sua::AccConfig account;
        sua::acc_config_default(&account);
        account.id = "sip:100@127.0.0.1:" + std::to_string(kSipPort);
        ASSERT_EQ(sua::acc_add(account, true, &g_accounts[0].acc_id), sua::SUCCESS);
        g_accounts[0].reg_srv = "127.0.0.1:" + std::to_string(peer_.port());
        g_accounts[0].registered = true;
        g_defaultAccount = 0;
    }
    void TearDown() override {
        g_defaultAccount = -1;
        PhoneTest::TearDown();
    }

    void Key(int vk) { backend_->KeyDown(*window_, vk); }
    std::string Text(const char* name) const { return Control(name)->GetText(); }
    bool Shown(const char* name) const { return Control(name)->IsOwnVisible(); }
    std::string LineImage(const char* name) const {
        return static_cast<uikit::COptionUI*>(Control(name))->GetSelectedImage();
    }

    SipPeer peer_;
};

TEST_F(CallingWindowTest, KeyboardDialsTheCallAndEscapeHangsItUp) {
    for (int vk : {'2', '0', '0'}) Key(vk);
    EXPECT_EQ(Text("edit_dialnum"), "200");
    EXPECT_TRUE(Shown("edit_dialnum"));

    Key(uikit::VK_RETURN);
    const std::string invite = receive_starting(peer_, "INVITE ");
    ASSERT_EQ(invite.rfind("INVITE sip:200@127.0.0.1:" + std::to_string(peer_.port()), 0), 0u);
    ASSERT_TRUE(PumpUntil([&] { return Text("stat_callout") == "Call Inviting"; }));
    EXPECT_EQ(LineImage("line_1"), "icon_org.png");
    EXPECT_EQ(Text("line_1"), "{b}1{/b}");

    peer_.send(respond(invite, 180, "Ringing", peer_.port()), kSipPort);
    ASSERT_TRUE(PumpUntil([&] { return Text("stat_callout") == "Ringing.."; }));
    peer_.send(respond(invite, 200, "OK", peer_.port(), "", peer_sdp(kPeerRtpPort, "8 101")), kSipPort);
    EXPECT_FALSE(receive_starting(peer_, "ACK ").empty());
    ASSERT_TRUE(PumpUntil([&] { return Text("stat_callout") == "Call setup：00:00:00"; }));
    EXPECT_TRUE(Shown("btn_hang"));
    EXPECT_FALSE(Shown("btn_dial"));
    EXPECT_EQ(backend_->TimerPeriod(window_, 2), 1000u);
    EXPECT_EQ(LineImage("line_1"), "iconbutton_down_do.bmp");

    Key(uikit::VK_ESCAPE);
    EXPECT_FALSE(receive_starting(peer_, "BYE ").empty());
    EXPECT_TRUE(Shown("btn_dial"));
    EXPECT_FALSE(Shown("btn_hang"));
    EXPECT_FALSE(backend_->TimerPeriod(window_, 2).has_value());
    EXPECT_EQ(LineImage("line_1"), "icon_black.png");
}

TEST_F(CallingWindowTest, ButtonsAndLineOptionsReachTheirOperations) {
    backend_->SetKeyDown(uikit::VK_SHIFT, true);
    Key('3');
    backend_->SetKeyDown(uikit::VK_SHIFT, false);
    Notify(uikit::kNotifyClick, "btn_num_5");
    Notify(uikit::kNotifyClick, "btn_num_r");
    EXPECT_EQ(Text("edit_dialnum"), "#");

    Notify(uikit::kNotifyClick, "btn_dial");
    EXPECT_FALSE(receive_starting(peer_, "INVITE ").empty());
    ASSERT_TRUE(PumpUntil([&] { return Text("stat_callout") == "Call Inviting"; }));

    // A free line: the dial box starts empty, the call keeps line 1.
    Notify(uikit::kNotifySelectChanged, "line_2");
    EXPECT_EQ(g_currentLine, 1);
    EXPECT_EQ(Text("edit_dialnum"), "");
    EXPECT_TRUE(Shown("btn_dial"));
    Notify(uikit::kNotifySelectChanged, "line_1");
    EXPECT_EQ(g_currentLine, 0);
    EXPECT_EQ(Text("edit_dialnum"), "#");
    EXPECT_EQ(Text("stat_callout"), "Call Inviting");

    Notify(uikit::kNotifyClick, "btn_hang");
    EXPECT_FALSE(AnyLineBusy());
    // With an empty box the dial button brings back the number just called.
    Notify(uikit::kNotifyClick, "btn_dial");
    EXPECT_EQ(Text("edit_dialnum"), "#");
    EXPECT_TRUE(receive_starting(peer_, "INVITE ", std::chrono::milliseconds(100)).empty());
}

TEST_F(CallingWindowTest, KeysTypedIntoATextFieldStayInTheField) {
    for (int vk : {int{'2'}, int{'0'}, int{'0'}, uikit::VK_RETURN}) Key(vk);
    const std::string invite = receive_starting(peer_, "INVITE ");
    ASSERT_FALSE(invite.empty());
    peer_.send(respond(invite, 180, "Ringing", peer_.port()), kSipPort);
    ASSERT_TRUE(PumpUntil([&] { return Text("stat_callout") == "Ringing.."; }));

    Notify(uikit::kNotifyClick, "directory");
    uikit::CControlUI* search = Control("addr_key");
    search->SetFocus();
    backend_->TypeText(*window_, "57");
    for (int vk : {uikit::VK_ESCAPE, int{'9'}, uikit::VK_BACK}) Key(vk);
    EXPECT_EQ(search->GetText(), "5");
    EXPECT_EQ(Text("edit_dialnum"), "200");
    EXPECT_TRUE(AnyLineBusy());
    EXPECT_TRUE(receive_starting(peer_, "CANCEL ", std::chrono::milliseconds(200)).empty());

    // Out of the field, Escape is the window's again.
    Control("line_1")->SetFocus();
    Key(uikit::VK_ESCAPE);
    EXPECT_FALSE(receive_starting(peer_, "CANCEL ").empty());
    EXPECT_FALSE(AnyLineBusy());
}

}  // namespace
