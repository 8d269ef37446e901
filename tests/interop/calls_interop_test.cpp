// Calls between the phone and sipp, through the cipher relay: the phone enciphers, the relay
// deciphers for sipp and passes sipp's plain messages back.
#include <gtest/gtest.h>

#include "child_process.h"
#include "tests/calls/call_fixture.h"
#include "tools/sip-peer/loopback_udp.h"

namespace sua::test {
namespace {

constexpr unsigned kRtpPort = 21600;
constexpr auto kSippRuns = std::chrono::seconds(20);

std::string scenario(const char* name) { return std::string(KORVAN_SCENARIOS) + "/" + name; }

class CallsInterop : public CallFixture {
protected:
    CallsInterop() : CallFixture(kRtpPort) {}

    void start_relay() {
        ASSERT_TRUE(relay.start({KORVAN_CIPHER_RELAY, relay_port, sipp_port}, true));
        const std::string ready = relay.read_line();
        ASSERT_EQ(ready, "ready " + relay_port);
    }

    std::vector<std::string> sipp_args(const char* scenario_name) {
        return {KORVAN_SIPP, "-sf", scenario(scenario_name), "-i", "127.0.0.1", "-p", sipp_port,
                "-mp", std::to_string(free_udp_port()), "-m", "1", "-nostdin",
                "-timeout", "20s", "-timeout_error", "-key", "relay_port", relay_port};
    }

    // sipp calls the phone: the phone first registers at the relay, which so learns where
    // to send what sipp sends (sipp itself ignores the REGISTER).
    void start_caller(const char* scenario_name) {
        ASSERT_NO_FATAL_FAILURE(start_relay());
        ASSERT_EQ(acc_del(acc), SUCCESS);
        AccConfig account;
        acc_config_default(&account);
        account.id = "sip:100@127.0.0.1:" + std::to_string(port);
        account.reg_uri = "sip:127.0.0.1:" + relay_port;
        ASSERT_EQ(acc_add(account, true, &acc), SUCCESS);
        auto args = sipp_args(scenario_name);
        args.push_back("127.0.0.1:" + relay_port);
        ASSERT_TRUE(sipp.start(args, false));
    }

    std::string sipp_port = std::to_string(free_udp_port());
    std::string relay_port = std::to_string(free_udp_port());
    ChildProcess sipp;
    ChildProcess relay;
};

TEST_F(CallsInterop, OutgoingCallChallengedAnsweredHeldAndEndedBySipp) {
    ASSERT_TRUE(sipp.start(sipp_args("calls_callee_challenge.xml"), false));
    ASSERT_NO_FATAL_FAILURE(start_relay());
    CallId call = INVALID_ID;
    ASSERT_EQ(call_make_call(acc, "sip:200@127.0.0.1:" + relay_port, 0, nullptr, &call), SUCCESS);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_EARLY).last_status, 180);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_CONFIRMED).last_status, 200);
    EXPECT_EQ(reports.wait_media(call, CALL_MEDIA_ACTIVE).call, call);
    EXPECT_EQ(reports.wait_media(call, CALL_MEDIA_REMOTE_HOLD).call, call);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).call, call);
    EXPECT_EQ(sipp.wait(kSippRuns), 0) << "sipp saw the scenario fail";
}

TEST_F(CallsInterop, IncomingCallFromSippAnsweredAndEndedBySipp) {
    ASSERT_NO_FATAL_FAILURE(start_caller("calls_caller_answered.xml"));
    const CallId call = reports.wait_incoming();
    ASSERT_NE(call, INVALID_ID);
    EXPECT_EQ(call_answer(call, 180), SUCCESS);
    EXPECT_EQ(call_answer(call, 200), SUCCESS);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_CONFIRMED).call, call);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).call, call);
    EXPECT_EQ(sipp.wait(kSippRuns), 0) << "sipp saw the scenario fail";
}

// The caller repeats its INVITE after the 200 and its BYE after the 200 to it: one call,
// answered once, ended once.
TEST_F(CallsInterop, RepeatedInviteAndByeFromSippMakeOneCall) {
    ASSERT_NO_FATAL_FAILURE(start_caller("calls_caller_retransmits.xml"));
    const CallId call = reports.wait_incoming();
    ASSERT_NE(call, INVALID_ID);
    EXPECT_EQ(call_answer(call, 180), SUCCESS);
    EXPECT_EQ(call_answer(call, 200), SUCCESS);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).last_status, 200);
    EXPECT_EQ(sipp.wait(kSippRuns), 0) << "sipp saw the scenario fail";
    size_t incoming = 0;
    for (const auto& report : reports.all()) incoming += report.kind == CallReport::Incoming;
    EXPECT_EQ(incoming, 1u);
    EXPECT_EQ(call_get_count(), 0u);
}

// Behind a forking proxy two callees answer: the phone ends the second dialog and keeps the
// first, which sipp ends.
TEST_F(CallsInterop, ForkedSecondAnswerIsEndedAndTheCallGoesOn) {
    ASSERT_TRUE(sipp.start(sipp_args("calls_callee_forks.xml"), false));
    ASSERT_NO_FATAL_FAILURE(start_relay());
    CallId call = INVALID_ID;
    ASSERT_EQ(call_make_call(acc, "sip:200@127.0.0.1:" + relay_port, 0, nullptr, &call), SUCCESS);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_CONFIRMED).last_status, 200);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).call, call);
    EXPECT_EQ(sipp.wait(kSippRuns), 0) << "sipp saw the scenario fail";
    EXPECT_EQ(call_get_count(), 0u);
}

TEST_F(CallsInterop, SippCancelsWhileThePhoneRings) {
    ASSERT_NO_FATAL_FAILURE(start_caller("calls_caller_cancel.xml"));
    const CallId call = reports.wait_incoming();
    ASSERT_NE(call, INVALID_ID);
    EXPECT_EQ(call_answer(call, 180), SUCCESS);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).last_status, 487);
    EXPECT_EQ(sipp.wait(kSippRuns), 0) << "sipp saw the scenario fail";
}

}  // namespace
}  // namespace sua::test
