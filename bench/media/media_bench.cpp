// Media costs as shares of the real time they stand for ("realtime_share": 0.01 means the
// work takes 1% of the audio's duration, counted in CPU time of the running thread): one
// bridge cycle, one G.729 frame both ways, and one second of a call's whole media path; and
// an idle bridge's frame time over a plain copy of one frame ("vs_copy_frame").
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "cpu_clock.h"
#include "sua/media/codec.h"
#include "sua/media/conf_bridge.h"
#include "sua/media/rtp_receiver.h"
#include "sua/media/rtp_transport.h"
#include "sua/media/stream.h"
#include "sua/media/tone_generator.h"

namespace {

using namespace sua::media;
using bench_media::thread_cpu_seconds;

constexpr unsigned kBridgeRate = 16000;
constexpr unsigned kBridgeFrame = 320;
constexpr double kBridgeFrameSeconds = 0.020;

// A port that plays a tone at its own rate and swallows what it gets.
class TonePort : public sua::MediaPort {
public:
    TonePort(unsigned rate, unsigned frame) : rate_(rate), frame_(frame) {}
    unsigned clock_rate() const override { return rate_; }
    unsigned channel_count() const override { return 1; }
    unsigned samples_per_frame() const override { return frame_; }
    bool get_frame(int16_t* samples) override {
        for (unsigned i = 0; i < frame_; ++i, ++position_)
            samples[i] = static_cast<int16_t>(6000 * std::sin(position_ * 2 * 3.14159265 * 440 / rate_));
        return true;
    }
    void put_frame(const int16_t* samples) override { benchmark::DoNotOptimize(samples[0]); }

private:
    unsigned rate_;
    unsigned frame_;
    unsigned long position_ = 0;
};

// Two streams facing each other on loopback, each in the bridge.
struct Call {
    Call(ConfBridge& bridge, CodecKind codec, bool red, int payload_type) {
        bind_rtp_transports("127.0.0.1", 0, 2, &transports);
        for (int side = 0; side < 2; ++side) {
            StreamConfig config;
            config.codec = codec;
            config.red = red;
            config.tx_payload_type = config.rx_payload_type = payload_type;
            config.remote_rtp = *make_socket_address("127.0.0.1", transports[1 - side]->rtp.local_port());
            streams[side] = std::make_shared<Stream>(transports[side]->rtp, config, nullptr);
            Stream* raw = streams[side].get();
            bridge.add_port(raw, &slots[side], [raw] { raw->skip_frame(); });
            receiver.add(transports[side].get());
            receiver.attach(transports[side].get(), streams[side]);
        }
    }
    std::vector<std::unique_ptr<RtpTransport>> transports;
    std::shared_ptr<Stream> streams[2];
    sua::ConfSlot slots[2] = {};
    RtpReceiver receiver;
};

void report_share(benchmark::State& state, double spent, double audio_seconds_per_iteration) {
    double seconds = spent / state.iterations();
    state.counters["realtime_share"] = seconds / audio_seconds_per_iteration;
}

// One 20 ms cycle with a tone generator, a 16 kHz player, a 44.1 kHz port, a sink and a
// two-stream call, connected as during a recorded call with a key tone.
void BM_BridgeCycle(benchmark::State& state) {
    ConfBridge bridge(kBridgeRate, kBridgeFrame, 3);
    TonePort tones(8000, 64), player(16000, 320), wide(44100, 882), recorder(16000, 320);
    sua::ConfSlot tone_slot, player_slot, wide_slot, recorder_slot;
    bridge.add_port(&tones, &tone_slot);
    bridge.add_port(&player, &player_slot);
    bridge.add_port(&wide, &wide_slot);
    bridge.add_port(&recorder, &recorder_slot);
    Call call(bridge, CodecKind::G729, true, 104);
    for (auto [from, to] : {std::pair{tone_slot, 0}, {player_slot, 0}, {0, call.slots[0]}, {call.slots[0], 0},
                            {call.slots[1], wide_slot}, {wide_slot, call.slots[1]}, {0, recorder_slot},
                            {call.slots[0], recorder_slot}})
        bridge.connect(from, to);
    std::vector<int16_t> capture(kBridgeFrame, 100), playback(kBridgeFrame);
    double spent = 0;
    for (auto _ : state) {
        double start = thread_cpu_seconds();
        bridge.tick(capture.data(), playback.data());
        call.receiver.poll_once(0);
        spent += thread_cpu_seconds() - start;
    }
    report_share(state, spent, kBridgeFrameSeconds);
}
BENCHMARK(BM_BridgeCycle);

void BM_G729EncodeDecodeFrame(benchmark::State& state) {
    auto codec = make_codec(CodecKind::G729);
    std::vector<int16_t> pcm(kCodecFrameSamples), decoded(kCodecFrameSamples);
    for (unsigned i = 0; i < kCodecFrameSamples; ++i) pcm[i] = static_cast<int16_t>(5000 * std::sin(i * 0.4));
    uint8_t coded[16];
    double spent = 0;
    for (auto _ : state) {
        double start = thread_cpu_seconds();
        size_t len = codec->encode(pcm.data(), coded);
        codec->decode(coded, len, decoded.data());
        spent += thread_cpu_seconds() - start;
        benchmark::DoNotOptimize(decoded[0]);
    }
    report_share(state, spent, double(kCodecFrameSamples) / kCodecClockRate);
}
BENCHMARK(BM_G729EncodeDecodeFrame);

// A frame time of a bridge with no port and nothing connected, as the sound device drives
// it between calls.
void BM_IdleBridgeTick(benchmark::State& state) {
    ConfBridge bridge(kBridgeRate, kBridgeFrame, 3);
    std::vector<int16_t> capture(kBridgeFrame, 100), playback(kBridgeFrame);
    double start = thread_cpu_seconds();
    for (auto _ : state) {
        bridge.tick(capture.data(), playback.data());
        benchmark::DoNotOptimize(playback.data());
    }
    double spent = thread_cpu_seconds() - start;
    start = thread_cpu_seconds();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        std::memcpy(playback.data(), capture.data(), kBridgeFrame * sizeof(int16_t));
        benchmark::DoNotOptimize(playback.data());
    }
    double copy = thread_cpu_seconds() - start;
    state.counters["vs_copy_frame"] = copy > 0 ? spent / copy : 0;
}
BENCHMARK(BM_IdleBridgeTick);

// One second of one call: both streams encode, send, receive, buffer and decode, with the
// bridge resampling to and from the sound device's rate.
void BM_CallMediaPathSecond(benchmark::State& state, CodecKind codec, bool red, int payload_type) {
    ConfBridge bridge(kBridgeRate, kBridgeFrame, 3);
    Call call(bridge, codec, red, payload_type);
    bridge.connect(0, call.slots[0]);
    bridge.connect(call.slots[0], 0);
    TonePort far_end(8000, 160);
    sua::ConfSlot far_slot;
    bridge.add_port(&far_end, &far_slot);
    bridge.connect(far_slot, call.slots[1]);
    bridge.connect(call.slots[1], far_slot);
    std::vector<int16_t> capture(kBridgeFrame, 100), playback(kBridgeFrame);
    double spent = 0;
    for (auto _ : state) {
        double start = thread_cpu_seconds();
        for (int tick = 0; tick < 50; ++tick) {
            bridge.tick(capture.data(), playback.data());
            call.receiver.poll_once(0);
        }
        spent += thread_cpu_seconds() - start;
    }
    report_share(state, spent, 1.0);
}
BENCHMARK_CAPTURE(BM_CallMediaPathSecond, g729_red, CodecKind::G729, true, 104);
BENCHMARK_CAPTURE(BM_CallMediaPathSecond, pcmu, CodecKind::Pcmu, false, 0);

}  // namespace

BENCHMARK_MAIN();
