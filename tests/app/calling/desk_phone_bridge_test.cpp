// The desk-phone bridge on the main window with the real engine: an outside party and a desk
// phone, each a second engine in a process of its own, talking with tones through the phone.
// The phone's default account is the desk phone's extension, so a call to its own local
// address reaches the desk phone, as the exchange would ring it.
#include <thread>

#include "app/accounts/account_slots.h"
#include "app/store/carried_files.h"
#include "app/store/database.h"
#include "app/accounts/default_account.h"
#include "app/calling/desk_phone_bridge.h"
#include "app/calling/dialling.h"
#include "app/calling/intercom_call.h"
#include "app/calling/lines.h"
#include "tests/app/phone_fixture.h"
#include "tests/calls/peer_process.h"
#include "tools/sip-peer/scripted_peer.h"

namespace {

using namespace app;
using sua::test::PeerProcess;

constexpr int kPeerRtpPorts = 32;  // an RTP and RTCP pair for each of 16 calls
constexpr int kDeskTone = 1500;
constexpr int kOutsideTone = 1000;

std::vector<std::string> PeerArgs(int rtp_port, const char* user, int tone, int detect,
                                  std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--rtp-port", std::to_string(rtp_port), "--user", user,
                                     "--tone", std::to_string(tone), "--detect", std::to_string(detect)};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

int IdAfter(const std::string& line, size_t word_length) {
    return line.size() > word_length ? std::stoi(line.substr(word_length)) : -1;
}

std::string StateLine(int call, sua::InvState state) {
    return "state " + std::to_string(call) + " " + std::to_string(state) + " ";
}

class DeskPhoneBridgeTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        uikit::headless::Responder responder;
        responder.message_box = [this](const uikit::headless::MessageBoxCall&) {
            if (during_question_) during_question_();
            if (answers_.empty()) return uikit::IDOK;
            const int answer = answers_.front();
            answers_.erase(answers_.begin());
            return answer;
        };
        backend_->SetResponder(responder);
        PrepareDatabaseOnFreePorts();
        ASSERT_NE(Start(), nullptr);
        ASSERT_EQ(sua::set_null_snd_dev(), sua::SUCCESS);
        ASSERT_NE(desk_.port(), 0u);
        ASSERT_NE(outside_.port(), 0u);
        sua::AccConfig account;
        sua::acc_config_default(&account);
        account.id = desk_.uri("100");
        ASSERT_EQ(sua::acc_add(account, true, &g_accounts[0].acc_id), sua::SUCCESS);
        g_accounts[0].reg_srv = "127.0.0.1:" + std::to_string(outside_.port());
        g_accounts[0].phone_type = true;
        g_defaultAccount = 0;
    }
    void TearDown() override {
        g_defaultAccount = -1;
        PhoneTest::TearDown();
    }

    std::string Text(const char* name) const { return Control(name)->GetText(); }
    bool PumpUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            if (backend_->Pump() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void PumpFor(std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
    }
    // Level of what the PC's speaker plays, 0..255.
    static unsigned SpeakerLevel() {
        unsigned tx = 0;
        sua::conf_get_signal_level(0, &tx, nullptr);
        return tx;
    }
    bool Idle() const { return !g_remoteAnswered && !g_deskAnswered && g_intercomCallId == -1; }

    // The phone dials the outside party, which answers; the desk phone rings. Returns the
    // outside party's call id; desk_call_ is the desk phone's.
    int OutsideAnswersAndDeskRings() {
        Control("edit_dialnum")->SetText("2001");
        OnDialButtonClick();
        const int outside_call = IdAfter(outside_.wait_for("incoming "), 9);
        EXPECT_GE(outside_call, 0);
        outside_.send("answer " + std::to_string(outside_call) + " 200");
        EXPECT_TRUE(PumpUntil([&] { return Text("stat_inter") == "Remote connected"; }));
        desk_call_ = RingingDeskCall();
        return outside_call;
    }
    // The desk phone's id of the next intercom call, -1 when none rang.
    int RingingDeskCall(std::chrono::milliseconds limit = std::chrono::milliseconds(8000)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        std::string incoming;
        PumpUntil([&] {
            incoming = desk_.wait_for("incoming ", std::chrono::milliseconds(5));
            return !incoming.empty() || std::chrono::steady_clock::now() > until;
        });
        return IdAfter(incoming, 9);
    }
    void DeskAnswers() {
        desk_.send("answer " + std::to_string(desk_call_) + " 200");
        ASSERT_TRUE(PumpUntil([&] { return Text("stat_inter") == "Local handle connected"; }));
    }
    bool DeskSees(int call, sua::InvState state) {
        return PumpUntil([&] { return !desk_.wait_for(StateLine(call, state), std::chrono::milliseconds(5)).empty(); });
    }
    bool OutsideSees(const std::string& prefix) {
        return PumpUntil([&] { return !outside_.wait_for(prefix, std::chrono::milliseconds(5)).empty(); });
    }

    const int peer_rtp_ports_ = FreeUdpPorts(2 * kPeerRtpPorts);
    PeerProcess desk_{PeerArgs(peer_rtp_ports_, "100", kDeskTone, kOutsideTone)};
    PeerProcess outside_{PeerArgs(peer_rtp_ports_ + kPeerRtpPorts, "2001", kOutsideTone, kDeskTone)};
    std::vector<int> answers_;
    std::function<void()> during_question_;
    int desk_call_ = -1;
};

TEST_F(DeskPhoneBridgeTest, AnsweredDeskPhoneTakesTheOutsideCallOffTheSoundDevice) {
    const int outside_call = OutsideAnswersAndDeskRings();
    ASSERT_GE(desk_call_, 0);
    // Until the desk phone answers, the PC's speaker carries the outside party.
    EXPECT_TRUE(PumpUntil([] { return SpeakerLevel() > 0; }));

    DeskAnswers();
    EXPECT_TRUE(OutsideSees("tone " + std::to_string(outside_call) + " " + std::to_string(kDeskTone)));
    EXPECT_TRUE(PumpUntil([&] { return !desk_.wait_for("tone ", std::chrono::milliseconds(5)).empty(); }));
    EXPECT_TRUE(PumpUntil([] { return SpeakerLevel() == 0; }));

    // The intercom call sits on no line and writes no history.
    EXPECT_EQ(FindLineOfCall(g_intercomCallId), -1);
    EXPECT_EQ(g_lineCallIds[1], -1);
    EXPECT_EQ(QueryText(AppFile(kDatabaseFileName), "select count(*) from history"), "1");
    EXPECT_EQ(Text("stat_callout"), "Call setup：00:00:00");

    // Digits keyed on the desk phone reach the outside party; the outside party's own digits
    // go nowhere.
    desk_.send("dtmf " + std::to_string(desk_call_) + " 59#");
    for (const char* digit : {"5", "9", "#"})
        EXPECT_TRUE(OutsideSees("dtmf " + std::to_string(outside_call) + " " + digit)) << digit;
    outside_.send("dtmf " + std::to_string(outside_call) + " 7");
    PumpFor(std::chrono::milliseconds(600));
    EXPECT_EQ(desk_.wait_for("dtmf ", std::chrono::milliseconds(0)), "");
    EXPECT_EQ(outside_.wait_for("dtmf ", std::chrono::milliseconds(0)), "");
}

TEST_F(DeskPhoneBridgeTest, OutsideMediaComingBackStaysWithTheDeskPhone) {
    const int outside_call = OutsideAnswersAndDeskRings();
    ASSERT_GE(desk_call_, 0);
    DeskAnswers();
    ASSERT_TRUE(PumpUntil([] { return SpeakerLevel() == 0; }));

    outside_.send("hold " + std::to_string(outside_call));
    ASSERT_TRUE(OutsideSees("media " + std::to_string(outside_call) + " 2"));
    outside_.send("unhold " + std::to_string(outside_call));
    ASSERT_TRUE(OutsideSees("media " + std::to_string(outside_call) + " 1"));
    PumpFor(std::chrono::milliseconds(500));
    EXPECT_EQ(SpeakerLevel(), 0u);
    EXPECT_EQ(Text("stat_inter"), "Local handle connected");
}

TEST_F(DeskPhoneBridgeTest, EndOfEitherSideEndsTheOther) {
    enum class Ender { kDeskPhone, kOutsideParty, kUser };
    for (Ender ender : {Ender::kDeskPhone, Ender::kOutsideParty, Ender::kUser}) {
        SCOPED_TRACE(static_cast<int>(ender));
        const int outside_call = OutsideAnswersAndDeskRings();
        ASSERT_GE(desk_call_, 0);
        DeskAnswers();
        switch (ender) {
            case Ender::kDeskPhone: desk_.send("hangup " + std::to_string(desk_call_)); break;
            case Ender::kOutsideParty: outside_.send("hangup " + std::to_string(outside_call)); break;
            case Ender::kUser: HangUp(); break;
        }
        EXPECT_TRUE(DeskSees(desk_call_, sua::INV_STATE_DISCONNECTED));
        EXPECT_TRUE(OutsideSees(StateLine(outside_call, sua::INV_STATE_DISCONNECTED)));
        EXPECT_TRUE(PumpUntil([&] { return Idle() && !AnyLineBusy(); }));
        EXPECT_EQ(Text("stat_inter"), "");
        EXPECT_TRUE(BoxTexts().empty());
    }
}

TEST_F(DeskPhoneBridgeTest, UnansweredDeskPhoneIsRungAgainOnlyWhenTheUserAsks) {
    const int outside_call = OutsideAnswersAndDeskRings();
    ASSERT_GE(desk_call_, 0);
    answers_ = {uikit::IDOK, uikit::IDCANCEL};
    desk_.send("answer " + std::to_string(desk_call_) + " 486");
    desk_call_ = RingingDeskCall();
    ASSERT_GE(desk_call_, 0) << "OK rings the desk phone again";
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(backend_->MessageBoxes()[0].type, uikit::MB_OKCANCEL | uikit::MB_ICONQUESTION);
    EXPECT_EQ(BoxTexts()[0], "Connect local handle failed,please check the handle. Retry after check Or "
                             "Cancel it to talk using PC microphone。");

    desk_.send("answer " + std::to_string(desk_call_) + " 486");
    ASSERT_TRUE(PumpUntil([&] { return BoxTexts().size() == 2; }));
    EXPECT_EQ(RingingDeskCall(std::chrono::milliseconds(500)), -1) << "Cancel leaves the desk phone alone";
    // The talk goes on with the PC's microphone and speaker.
    EXPECT_TRUE(g_remoteAnswered);
    EXPECT_EQ(g_intercomCallId, -1);
    EXPECT_NE(CurrentLineCall(), -1);
    EXPECT_TRUE(PumpUntil([] { return SpeakerLevel() > 0; }));
    EXPECT_EQ(outside_.wait_for(StateLine(outside_call, sua::INV_STATE_DISCONNECTED), std::chrono::milliseconds(0)), "");
}

TEST_F(DeskPhoneBridgeTest, OutsidePartyLeavingDuringTheRetryQuestionCancelsTheRetry) {
    const int outside_call = OutsideAnswersAndDeskRings();
    ASSERT_GE(desk_call_, 0);
    // The outside party hangs up while the question is open; the report of it waits behind
    // the question.
    during_question_ = [&] {
        outside_.send("hangup " + std::to_string(outside_call));
        const sua::CallId on_phone = CurrentLineCall();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        sua::CallInfo info;
        while (sua::call_get_info(on_phone, &info) == sua::SUCCESS && info.state == sua::INV_STATE_CONFIRMED &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    answers_ = {uikit::IDOK};
    desk_.send("answer " + std::to_string(desk_call_) + " 486");
    ASSERT_TRUE(PumpUntil([&] { return BoxTexts().size() == 1; }));
    EXPECT_EQ(RingingDeskCall(std::chrono::milliseconds(500)), -1);
    EXPECT_TRUE(PumpUntil([&] { return Idle() && !AnyLineBusy(); }));
}

TEST_F(DeskPhoneBridgeTest, DeskPhoneAnsweredAfterTheOutsidePartyLeftEndsOnlyItsOwnCall) {
    const int outside_call = OutsideAnswersAndDeskRings();
    ASSERT_GE(desk_call_, 0);
    // A second call from the outside party waits on line 2.
    const int waiting = outside_.call("sip:100@127.0.0.1:" + std::to_string(sip_port_));
    ASSERT_GE(waiting, 0);
    ASSERT_TRUE(PumpUntil([] { return g_lineCallIds[1] != -1; }));

    outside_.send("hangup " + std::to_string(outside_call));
    ASSERT_TRUE(PumpUntil([] { return g_lineCallIds[0] == -1 && !g_remoteAnswered; }));
    EXPECT_EQ(desk_.wait_for(StateLine(desk_call_, sua::INV_STATE_DISCONNECTED), std::chrono::milliseconds(0)), "")
        << "the desk phone keeps ringing";

    desk_.send("answer " + std::to_string(desk_call_) + " 200");
    EXPECT_TRUE(DeskSees(desk_call_, sua::INV_STATE_DISCONNECTED));
    EXPECT_TRUE(PumpUntil([&] { return Idle(); }));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_NE(g_lineCallIds[1], -1);
    EXPECT_EQ(outside_.wait_for(StateLine(waiting, sua::INV_STATE_DISCONNECTED), std::chrono::milliseconds(0)), "");
}

TEST_F(DeskPhoneBridgeTest, NextAnsweredCallStopsTheDeskPhoneStillRingingForTheLastOne) {
    const int first_call = OutsideAnswersAndDeskRings();
    const int first_ring = desk_call_;
    ASSERT_GE(first_ring, 0);
    outside_.send("hangup " + std::to_string(first_call));
    ASSERT_TRUE(PumpUntil([] { return !AnyLineBusy(); }));

    OutsideAnswersAndDeskRings();
    ASSERT_GE(desk_call_, 0);
    EXPECT_TRUE(DeskSees(first_ring, sua::INV_STATE_DISCONNECTED));
    DeskAnswers();
    EXPECT_TRUE(PumpUntil([] { return SpeakerLevel() == 0; }));
}

// The exchange hands an outside call to the phone with its own way of printing the extension
// in To: a display name and a URI parameter. The answered call still rings the desk phone, and
// the desk phone's answer is known as the intercom call's.
TEST_F(DeskPhoneBridgeTest, OutsideCallFromAnExchangeWithANamedToReachesTheDeskPhone) {
    using namespace sua::test;
    SipPeer exchange;
    const std::string exchange_port = std::to_string(exchange.port());
    const std::string to = "\"Desk 100\" <" + desk_.uri("100") + ";transport=udp>";
    std::string head = "INVITE sip:100@127.0.0.1:" + std::to_string(sip_port_) + " SIP/2.0\r\n";
    head += "Via: SIP/2.0/UDP 127.0.0.1:" + exchange_port + ";rport;branch=z9hG4bKex1\r\n";
    head += "Max-Forwards: 70\r\n";
    head += "From: <sip:2001@127.0.0.1:" + exchange_port + ">;tag=" + kPeerTag + "\r\n";
    head += "To: " + to + "\r\nCall-ID: ex-1\r\nCSeq: 1 INVITE\r\n";
    head += "Contact: <sip:2001@127.0.0.1:" + exchange_port + ">\r\n";
    exchange.send(with_body(head, peer_sdp(static_cast<unsigned>(peer_rtp_ports_ + 2 * kPeerRtpPorts), "0 8 101")),
                  static_cast<unsigned>(sip_port_));
    ASSERT_TRUE(PumpUntil([] { return CurrentLineCall() != -1; }));

    DialOrAnswer();
    const std::string ok = receive_starting(exchange, "SIP/2.0 200");
    ASSERT_FALSE(ok.empty());
    PeerDialog dialog{"ex-1", header_value(ok, "From"), header_value(ok, "To"),
                      "sip:100@127.0.0.1:" + std::to_string(sip_port_), exchange.port(), 1};
    exchange.send(dialog.request("ACK", "exack", "", 1), static_cast<unsigned>(sip_port_));
    ASSERT_TRUE(PumpUntil([&] { return Text("stat_inter") == "Remote connected"; }));
    desk_call_ = RingingDeskCall();
    ASSERT_GE(desk_call_, 0);
    DeskAnswers();
    EXPECT_TRUE(g_deskAnswered);

    HangUp();
    EXPECT_TRUE(DeskSees(desk_call_, sua::INV_STATE_DISCONNECTED));
    const std::string bye = receive_starting(exchange, "BYE ");
    ASSERT_FALSE(bye.empty());
    exchange.send(respond(bye, 200, "OK", exchange.port()), static_cast<unsigned>(sip_port_));
}

}  // namespace
