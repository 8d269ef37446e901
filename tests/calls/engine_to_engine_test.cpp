// Two engines, each in a sua-peer process, calling each other on loopback with the null
// sound device: real SDP, real RTP, tones and DTMF across.
#include <gtest/gtest.h>

#include "sua/sua.h"
#include "tests/calls/peer_process.h"

namespace sua::test {
namespace {

constexpr unsigned kRtpA = 22000;
constexpr unsigned kRtpB = 22100;
constexpr unsigned kRtpC = 22200;

std::vector<std::string> args(unsigned rtp_port, std::vector<std::string> more = {}) {
    std::vector<std::string> all = {"--rtp-port", std::to_string(rtp_port)};
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// "state 3 5 200" -> true for call 3 in state 5; the status is checked when given.
std::string state_line(int call, int state) {
    return "state " + std::to_string(call) + " " + std::to_string(state) + " ";
}

// The id of the next call b reports arriving ("incoming 4 ..."); -1 when none came.
int next_incoming(PeerProcess& b) {
    const std::string incoming = b.wait_for("incoming ");
    return incoming.empty() ? -1 : std::stoi(incoming.substr(9));
}

// An established call from a to b; returns the ids on both sides.
std::pair<int, int> connect(PeerProcess& a, PeerProcess& b) {
    const int out = a.call(b.uri());
    EXPECT_GE(out, 0);
    const int in = next_incoming(b);
    EXPECT_GE(in, 0);
    EXPECT_FALSE(a.wait_for(state_line(out, INV_STATE_CONNECTING)).empty());
    EXPECT_FALSE(a.wait_for(state_line(out, INV_STATE_CONFIRMED)).empty());
    EXPECT_FALSE(b.wait_for(state_line(in, INV_STATE_CONFIRMED)).empty());
    return {out, in};
}

TEST(EngineToEngine, NegotiatesCodecByPriorityAndCarriesAudioBothWays) {
    struct Case {
        const char* codec;
        std::vector<std::string> priorities;
    };
    const Case cases[] = {
        {"red", {"--codec", "red=255", "--codec", "G729=254", "--codec", "PCMA=253", "--codec", "PCMU=252"}},
        {"G729", {"--codec", "red=0", "--codec", "G729=254", "--codec", "PCMA=253", "--codec", "PCMU=252"}},
        {"PCMA", {"--codec", "red=0", "--codec", "G729=0", "--codec", "PCMA=253", "--codec", "PCMU=252"}},
        {"PCMU", {"--codec", "red=0", "--codec", "G729=0", "--codec", "PCMA=0", "--codec", "PCMU=252"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        auto a_args = args(kRtpA, {"--tone", "1000", "--detect", "1500"});
        auto b_args = args(kRtpB, {"--tone", "1500", "--detect", "1000", "--auto-answer", "200"});
        a_args.insert(a_args.end(), c.priorities.begin(), c.priorities.end());
        b_args.insert(b_args.end(), c.priorities.begin(), c.priorities.end());
        PeerProcess a(a_args);
        PeerProcess b(b_args);
        auto [out, in] = connect(a, b);
        const std::string codec = std::string(" 1 ") + c.codec;
        EXPECT_EQ(a.wait_for("media " + std::to_string(out)), "media " + std::to_string(out) + codec);
        EXPECT_EQ(b.wait_for("media " + std::to_string(in)), "media " + std::to_string(in) + codec);
        EXPECT_FALSE(a.wait_for("tone " + std::to_string(out) + " 1500").empty());
        EXPECT_FALSE(b.wait_for("tone " + std::to_string(in) + " 1000").empty());
    }
}

TEST(EngineToEngine, DtmfBothWays) {
    // Each side has a tone connected, as the phone has its sound device.
    PeerProcess a(args(kRtpA, {"--tone", "400"}));
    PeerProcess b(args(kRtpB, {"--tone", "400", "--auto-answer", "200"}));
    auto [out, in] = connect(a, b);
    a.wait_for("media " + std::to_string(out) + " 1");
    b.wait_for("media " + std::to_string(in) + " 1");
    EXPECT_EQ(a.command("dtmf " + std::to_string(out) + " 19#", "ok"), "ok");
    for (const char* digit : {"1", "9", "#"}) {
        EXPECT_EQ(b.wait_for("dtmf "), "dtmf " + std::to_string(in) + " " + digit);
    }
    EXPECT_EQ(b.command("dtmf " + std::to_string(in) + " *A0", "ok"), "ok");
    for (const char* digit : {"*", "A", "0"}) {
        EXPECT_EQ(a.wait_for("dtmf "), "dtmf " + std::to_string(out) + " " + digit);
    }
    EXPECT_EQ(a.command("dtmf " + std::to_string(out) + " 5r", "error"), "error 220128");
}

TEST(EngineToEngine, HoldAndUnholdFromEachSide) {
    PeerProcess a(args(kRtpA));
    PeerProcess b(args(kRtpB, {"--auto-answer", "200"}));
    auto [out, in] = connect(a, b);
    struct Side {
        PeerProcess& holder;
        int holder_call;
        PeerProcess& held;
        int held_call;
    };
    const Side sides[] = {{a, out, b, in}, {b, in, a, out}};
    a.wait_for("media " + std::to_string(out) + " 1");
    b.wait_for("media " + std::to_string(in) + " 1");
    for (const auto& side : sides) {
        const std::string holder = "media " + std::to_string(side.holder_call);
        const std::string held = "media " + std::to_string(side.held_call);
        EXPECT_EQ(side.holder.command("hold " + std::to_string(side.holder_call), "ok"), "ok");
        EXPECT_FALSE(side.holder.wait_for(holder + " 2").empty());
        EXPECT_FALSE(side.held.wait_for(held + " 3").empty());
        EXPECT_EQ(side.holder.command("unhold " + std::to_string(side.holder_call), "ok"), "ok");
        EXPECT_FALSE(side.holder.wait_for(holder + " 1").empty());
        EXPECT_FALSE(side.held.wait_for(held + " 1").empty());
    }
}

TEST(EngineToEngine, CallerCancelsRingingCall) {
    PeerProcess a(args(kRtpA));
    PeerProcess b(args(kRtpB, {"--auto-answer", "180"}));
    const int out = a.call(b.uri());
    const int in = next_incoming(b);
    ASSERT_GE(in, 0);
    EXPECT_EQ(a.wait_for(state_line(out, INV_STATE_EARLY)), state_line(out, INV_STATE_EARLY) + "180");
    EXPECT_EQ(a.command("hangup " + std::to_string(out), "ok"), "ok");
    EXPECT_EQ(b.wait_for(state_line(in, INV_STATE_DISCONNECTED)),
              state_line(in, INV_STATE_DISCONNECTED) + "487");
    EXPECT_EQ(a.wait_for(state_line(out, INV_STATE_DISCONNECTED)),
              state_line(out, INV_STATE_DISCONNECTED) + "487");
}

TEST(EngineToEngine, BusyCalleeRefusesWith486) {
    PeerProcess a(args(kRtpA));
    PeerProcess b(args(kRtpB, {"--auto-answer", "486"}));
    const int out = a.call(b.uri());
    EXPECT_EQ(a.wait_for(state_line(out, INV_STATE_DISCONNECTED)),
              state_line(out, INV_STATE_DISCONNECTED) + "486");
}

TEST(EngineToEngine, EitherSideHangsUpWithBye) {
    PeerProcess a(args(kRtpA));
    PeerProcess b(args(kRtpB, {"--auto-answer", "200"}));
    for (const bool caller_hangs_up : {true, false}) {
        SCOPED_TRACE(caller_hangs_up ? "caller" : "callee");
        auto [out, in] = connect(a, b);
        PeerProcess& ending = caller_hangs_up ? a : b;
        PeerProcess& other = caller_hangs_up ? b : a;
        const int ending_call = caller_hangs_up ? out : in;
        const int other_call = caller_hangs_up ? in : out;
        EXPECT_EQ(ending.command("hangup " + std::to_string(ending_call), "ok"), "ok");
        EXPECT_FALSE(other.wait_for(state_line(other_call, INV_STATE_DISCONNECTED)).empty());
        EXPECT_FALSE(ending.wait_for(state_line(ending_call, INV_STATE_DISCONNECTED)).empty());
    }
}

TEST(EngineToEngine, CallToAnotherCallsLocalInfoSeesItselfAsRemote) {
    PeerProcess a(args(kRtpA));
    PeerProcess b(args(kRtpB, {"--auto-answer", "180"}));
    const int out = a.call(b.uri());
    const int in = next_incoming(b);
    ASSERT_GE(in, 0);
    const std::string info = b.command("info " + std::to_string(in), "info ");
    const std::string local = info.substr(info.find("local=") + 6, info.find(" remote=") - info.find("local=") - 6);
    EXPECT_EQ(local, "<" + b.uri() + ">");
    // The desk-phone bridge places a call to that text and recognises it by the equality.
    const int intercom = b.call(local);
    ASSERT_GE(intercom, 0);
    const std::string own = b.command("info " + std::to_string(intercom), "info " + std::to_string(intercom));
    EXPECT_NE(own.find(" local=" + local + " remote=" + local), std::string::npos) << own;
    a.send("hangup " + std::to_string(out));
}

TEST(EngineToEngine, SeventeenthCallIsRefusedBothWays) {
    PeerProcess a(args(kRtpA));
    PeerProcess b(args(kRtpB, {"--auto-answer", "200"}));
    for (int i = 0; i < 16; ++i) ASSERT_GE(a.call(b.uri()), 0) << i;
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(b.wait_for("incoming ").empty()) << i;
    EXPECT_EQ(a.call(b.uri()), -1);
    PeerProcess c(args(kRtpC));
    const int refused = c.call(b.uri());
    ASSERT_GE(refused, 0);
    EXPECT_EQ(c.wait_for(state_line(refused, INV_STATE_DISCONNECTED)),
              state_line(refused, INV_STATE_DISCONNECTED) + "486");
}

}  // namespace
}  // namespace sua::test
