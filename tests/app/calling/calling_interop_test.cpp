// A call from the phone's calling code to sipp as the callee, through the cipher relay: the
// phone enciphers, the relay deciphers for sipp and passes sipp's plain answers back.
#include "app/calling/dialling.h"
#include "app/calling/lines.h"
#include "app/accounts/account_slots.h"
#include "app/calling/ring_player.h"
#include "tests/app/calling/calling_fixture.h"
#include "tests/interop/child_process.h"
#include "tools/sip-peer/loopback_udp.h"

namespace {

using namespace app;

constexpr unsigned kRtpPort = 25000;

class CallingInteropTest : public CallingFixture {
protected:
    CallingInteropTest() : CallingFixture(kRtpPort) {}

    // sipp runs the scenario as the callee; the default account's registrar is the relay.
    void StartCallee(const std::string& scenario) {
        const std::string sipp_port = std::to_string(sua::test::free_udp_port());
        const std::string relay_port = std::to_string(sua::test::free_udp_port());
        ASSERT_TRUE(sipp.start({KORVAN_SIPP, "-sf", std::string(KORVAN_CALLING_SCENARIOS) + "/" + scenario,
                                "-i", "127.0.0.1", "-p", sipp_port, "-mp", std::to_string(sua::test::free_udp_port()),
                                "-key", "relay_port", relay_port, "-m", "1", "-nostdin", "-timeout", "20s",
                                "-timeout_error"},
                               false));
        // On a busy machine sipp can take seconds to listen: the INVITE and its first
        // retransmissions would go unheard, and the call would connect too late.
        ASSERT_TRUE(sua::test::wait_until_udp_port_taken(std::stoul(sipp_port), std::chrono::seconds(20)));
        ASSERT_TRUE(relay.start({KORVAN_CIPHER_RELAY, relay_port, sipp_port}, true));
        ASSERT_EQ(relay.read_line(), "ready " + relay_port);
        g_accounts[0].reg_srv = "127.0.0.1:" + relay_port;
    }

    sua::test::ChildProcess sipp;
    sua::test::ChildProcess relay;
};

TEST_F(CallingInteropTest, CallToSippConnectsAndHangsUpThroughTheRelay) {
    ASSERT_NO_FATAL_FAILURE(StartCallee("ring_and_answer.xml"));
    screen.SetText("edit_dialnum", "200");
    OnDialButtonClick();
    const int row = LastHistoryId();
    ASSERT_TRUE(Pump([] { return g_lines[0].state == sua::INV_STATE_CONFIRMED; }));
    EXPECT_EQ(screen.Text("stat_callout"), "Call setup：00:00:00");
    EXPECT_EQ(HistoryRow(row), "1 1 0");
    EXPECT_EQ(screen.controls["line_1"].selected_image, "iconbutton_down_do.bmp");

    HangUp();
    EXPECT_EQ(sipp.wait(std::chrono::seconds(10)), 0);
    EXPECT_TRUE(Pump([&] { return g_ringPlayerId == -1; }));
    EXPECT_EQ(screen.Buttons(), "dial");
}

}  // namespace
