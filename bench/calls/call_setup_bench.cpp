// Call set-up handling on loopback: an INVITE received until our 200 is sent, and a 200
// received until our ACK is sent. Each is reported as a ratio ("vs_receive") against the
// receive path of one message that needs no work (a stray provisional response), timed
// in the same iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback_engine.h"
#include "sua/sip/endpoint.h"
#include "sua/sua.h"
#include "tools/sip-peer/scripted_peer.h"

namespace {

using Clock = std::chrono::steady_clock;
using sua::test::SipPeer;

constexpr unsigned kRtpPort = 44000;

class Engine : public bench::LoopbackEngine {
public:
    Engine() : LoopbackEngine(kRtpPort) {}
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Hands one datagram to the receive path on the worker, the engine's one owner thread;
// returns the seconds the receive path took there.
double receive(const std::string& datagram, unsigned from_port) {
    std::vector<char> buffer(datagram.begin(), datagram.end());
    buffer.push_back('\0');
    double seconds = 0;
    sua::sip::Endpoint& endpoint = sua::sip::Endpoint::instance();
    endpoint.run_on_worker([&] {
        const auto start = Clock::now();
        endpoint.handle_datagram(buffer.data(), datagram.size(), {"127.0.0.1", from_port});
        seconds = seconds_since(start);
    });
    return seconds;
}

// The call an INVITE made, once the engine has told of it; INVALID_ID when it told of none.
sua::CallId call_made_after(const Engine& engine, sua::CallId before) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (engine.last_incoming_call == before && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    return engine.last_incoming_call == before ? sua::INVALID_ID : engine.last_incoming_call.load();
}

std::string stray_ringing(const SipPeer& peer, long serial) {
    return "SIP/2.0 180 Ringing\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port()) +
           ";branch=z9hG4bKstray" + std::to_string(serial) +
           "\r\nFrom: <sip:1@127.0.0.1>;tag=a\r\nTo: <sip:2@127.0.0.1>;tag=b\r\nCall-ID: stray" +
           std::to_string(serial) + "\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n";
}

std::string invite(const Engine& engine, const SipPeer& peer, long serial) {
    const std::string peer_port = std::to_string(peer.port());
    const std::string head =
        "INVITE sip:100@127.0.0.1:" + std::to_string(engine.port) + " SIP/2.0\r\n"
        "Via: SIP/2.0/UDP 127.0.0.1:" + peer_port + ";rport;branch=z9hG4bKb" +
        std::to_string(serial) + "\r\nMax-Forwards: 70\r\n"
        "From: <sip:2001@127.0.0.1:" + peer_port + ">;tag=p" + std::to_string(serial) + "\r\n"
        "To: <sip:100@127.0.0.1:" + std::to_string(engine.port) + ">\r\n"
        "Call-ID: bench" + std::to_string(serial) + "\r\nCSeq: 1 INVITE\r\n"
        "Contact: <sip:2001@127.0.0.1:" + peer_port + ">\r\n";
    return sua::test::with_body(head, sua::test::peer_sdp(6000, "0 8 101"));
}

// Answers the BYE that ends the call, so that no transaction lingers.
void answer_bye(const SipPeer& peer) {
    const std::string bye = sua::test::receive_starting(peer, "BYE ");
    if (!bye.empty()) receive(sua::test::respond(bye, 200, "OK", peer.port()), peer.port());
}

void drain(const SipPeer& peer) {
    while (!peer.receive_raw(std::chrono::milliseconds(0)).empty()) {
    }
}

void BM_InviteReceivedTo200Sent(benchmark::State& state) {
    Engine engine;
    SipPeer peer;
    double setup = 0;
    double reference = 0;
    long serial = 0;
    for (auto _ : state) {
        ++serial;
        reference += receive(stray_ringing(peer, serial), peer.port());
        const sua::CallId before = engine.last_incoming_call;
        setup += receive(invite(engine, peer, serial), peer.port());
        const sua::CallId call = call_made_after(engine, before);
        const auto start = Clock::now();
        const sua::Status answered = sua::call_answer(call, 200);
        setup += seconds_since(start);
        if (answered != sua::SUCCESS) {
            state.SkipWithError("the INVITE made no call to answer");
            break;
        }
        sua::call_hangup(call, 0);
        answer_bye(peer);
        drain(peer);
    }
    state.counters["vs_receive"] = reference > 0 ? setup / reference : 0;
}

void BM_OkReceivedToAckSent(benchmark::State& state) {
    Engine engine;
    SipPeer peer;
    const std::string target = "sip:200@127.0.0.1:" + std::to_string(peer.port());
    double setup = 0;
    double reference = 0;
    long serial = 0;
    for (auto _ : state) {
        ++serial;
        sua::CallId call = sua::INVALID_ID;
        sua::call_make_call(engine.acc, target, 0, nullptr, &call);
        const std::string sent = sua::test::receive_starting(peer, "INVITE ");
        const std::string ok = sua::test::respond(sent, 200, "OK", peer.port(), "",
                                                  sua::test::peer_sdp(6000, "0 101"));
        reference += receive(stray_ringing(peer, serial), peer.port());
        setup += receive(ok, peer.port());
        if (sua::test::receive_starting(peer, "ACK ").empty()) {
            state.SkipWithError("no ACK for the 200");
            break;
        }
        sua::call_hangup(call, 0);
        answer_bye(peer);
        drain(peer);
    }
    state.counters["vs_receive"] = reference > 0 ? setup / reference : 0;
}

BENCHMARK(BM_InviteReceivedTo200Sent);
BENCHMARK(BM_OkReceivedToAckSent);

}  // namespace

BENCHMARK_MAIN();
