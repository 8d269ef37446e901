// What a flood of requests from one sender costs the phone, as ratios to the quiet phone measured
// in the same run: the round trip of another sender's OPTIONS while 2,000 requests a second
// arrive ("probe_vs_quiet"), and the resident memory once the flood's transactions have ended
// ("rss_vs_quiet", with the growth in MB beside it). Two floods: OPTIONS, which take no
// transaction, and MESSAGE, which each take one until their bound is reached.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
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

constexpr int kFloodPerSecond = 2000;
constexpr auto kFloodLength = std::chrono::seconds(3);
constexpr int kProbes = 40;

constexpr unsigned kRtpPort = 45000;

class Engine : public bench::LoopbackEngine {
public:
    Engine() : LoopbackEngine(kRtpPort) {}
};

std::string request(const std::string& method, unsigned from_port, long serial) {
    const std::string sender = "127.0.0.1:" + std::to_string(from_port);
    return method + " sip:100@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP " + sender + ";rport;branch=z9hG4bKflood" + std::to_string(serial) + "\r\n"
           "Max-Forwards: 70\r\nFrom: <sip:peer@" + sender + ">;tag=f" + std::to_string(serial) + "\r\n"
           "To: <sip:100@127.0.0.1>\r\nCall-ID: flood" + std::to_string(serial) + "\r\n"
           "CSeq: 1 " + method + "\r\nContent-Length: 0\r\n\r\n";
}

double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Median seconds from another sender's OPTIONS to its answer.
double probe_round_trip(const Engine& engine, const SipPeer& prober, long& serial) {
    std::vector<double> trips;
    for (int i = 0; i < kProbes; ++i) {
        const auto sent = Clock::now();
        prober.send(request("OPTIONS", prober.port(), ++serial), engine.port);
        const std::string answer = prober.receive(std::chrono::seconds(5));
        trips.push_back(std::chrono::duration<double>(Clock::now() - sent).count());
        if (answer.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::nth_element(trips.begin(), trips.begin() + static_cast<long>(trips.size() / 2), trips.end());
    return trips[trips.size() / 2];
}

// Sends `method` at kFloodPerSecond from one sender, draining its answers, until stopped.
void flood(const Engine& engine, const std::string& method, const std::atomic<bool>& stop) {
    SipPeer flooder;
    long serial = 1000000;
    const auto start = Clock::now();
    while (!stop) {
        const auto due = start + std::chrono::microseconds(1000000L * (serial - 1000000) / kFloodPerSecond);
        std::this_thread::sleep_until(due);
        flooder.send(request(method, flooder.port(), ++serial), engine.port);
        while (!flooder.receive_raw(std::chrono::milliseconds(0)).empty()) {}
    }
}

void BM_FloodFromOneSender(benchmark::State& state, const std::string& method) {
    for (auto _ : state) {
        Engine engine;
        SipPeer prober;
        long serial = 0;
        const double quiet_trip = probe_round_trip(engine, prober, serial);
        sua::sip::Endpoint::instance().expire_transaction_timers();
        const double quiet_rss = resident_mb();

        std::atomic<bool> stop{false};
        std::thread flooder([&] { flood(engine, method, stop); });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double flood_trip = probe_round_trip(engine, prober, serial);
        std::this_thread::sleep_until(Clock::now() + kFloodLength);
        stop = true;
        flooder.join();
        const double flood_rss = resident_mb();
        for (int round = 0; round < 3; ++round) sua::sip::Endpoint::instance().expire_transaction_timers();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double after_rss = resident_mb();

        state.counters["probe_vs_quiet"] = flood_trip / quiet_trip;
        state.counters["rss_during_vs_quiet"] = flood_rss / quiet_rss;
        state.counters["rss_vs_quiet"] = after_rss / quiet_rss;
        state.counters["rss_growth_mb"] = after_rss - quiet_rss;
    }
}

BENCHMARK_CAPTURE(BM_FloodFromOneSender, options, std::string("OPTIONS"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FloodFromOneSender, message, std::string("MESSAGE"))->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
