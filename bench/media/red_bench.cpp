// Per-packet cost of sending and receiving with "red" over plain "G729", measured in the same
// run ("red_vs_g729"), and the residual frame loss with red at independent packet loss p
// over p squared ("loss_over_p2" near 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "sua/media/rtp_transport.h"
#include "sua/media/stream.h"

namespace {

using namespace sua::media;
using Clock = std::chrono::steady_clock;

struct Link {
    Link(bool red) {
        bind_rtp_transports("127.0.0.1", 0, 2, &transports);
        StreamConfig config;
        config.codec = CodecKind::G729;
        config.red = red;
        config.tx_payload_type = config.rx_payload_type = red ? 104 : 18;
        config.jitter = {6, 6, 6, 100};
        config.remote_rtp = *make_socket_address("127.0.0.1", transports[1]->rtp.local_port());
        sender = std::make_unique<Stream>(transports[0]->rtp, config, nullptr);
        receiver = std::make_unique<Stream>(transports[1]->rtp, config, nullptr);
        for (unsigned i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 7919) % 12000 - 6000);
    }
    // One packet sent, received (unless lost) and played out.
    void packet(bool lost) {
        sender->put_frame(pcm.data());
        long got = transports[1]->rtp.receive(buffer, sizeof buffer);
        if (got > 0 && !lost) receiver->on_rtp(buffer, static_cast<size_t>(got));
        receiver->get_frame(out.data());
    }
    std::vector<std::unique_ptr<RtpTransport>> transports;
    std::unique_ptr<Stream> sender;
    std::unique_ptr<Stream> receiver;
    std::vector<int16_t> pcm = std::vector<int16_t>(kStreamFrameSamples);
    std::vector<int16_t> out = std::vector<int16_t>(kStreamFrameSamples);
    uint8_t buffer[2048];
};

void BM_RedPacketOverG729(benchmark::State& state) {
    Link red(true), plain(false);
    Clock::duration red_time{}, plain_time{};
    for (auto _ : state) {
        auto start = Clock::now();
        red.packet(false);
        auto middle = Clock::now();
        plain.packet(false);
        plain_time += Clock::now() - middle;
        red_time += middle - start;
    }
    state.counters["red_vs_g729"] = std::chrono::duration<double>(red_time).count() /
                                    std::chrono::duration<double>(plain_time).count();
}
BENCHMARK(BM_RedPacketOverG729);

void BM_RedResidualLoss(benchmark::State& state) {
    const double p = state.range(0) / 100.0;
    constexpr unsigned kPackets = 5000;
    double share = 0;
    for (auto _ : state) {
        Link red(true);
        std::mt19937 random(11);
        std::bernoulli_distribution lost(p);
        for (unsigned k = 0; k < kPackets; ++k) red.packet(k + 1 < kPackets && lost(random));
        share = double(red.receiver->stats().rx_frames_concealed) / (2.0 * kPackets);
    }
    state.counters["residual_loss"] = share;
    state.counters["loss_over_p2"] = share / (p * p);
}
BENCHMARK(BM_RedResidualLoss)->Arg(5)->Arg(10)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
