// Round trip of a click from the mouth to the far end and back, on the sound device and on the
// null clock in the same run. The far end is a second stream on loopback that sends back what
// it receives. On the device, the click leaves through the speaker and comes back in through
// the microphone, so the device's output and input latency add to the call's; the ratio
// "vs_null_clock" is that path against the call alone. It needs a sound server whose default
// speaker is heard by its default microphone: device_latency.sh sets one up on null devices.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "sua/media/media_engine.h"
#include "sua/sua.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr unsigned kRate = 16000;
constexpr unsigned kFrame = 320;
constexpr int16_t kClick = 12000;
// Above the G.711 noise floor of silence, far below the click.
constexpr int kHeard = 2000;
constexpr unsigned long kQuietFrames = 15;

// Sends one loud frame when armed; silence otherwise.
class ClickPort : public sua::MediaPort {
public:
    unsigned clock_rate() const override { return kRate; }
    unsigned channel_count() const override { return 1; }
    unsigned samples_per_frame() const override { return kFrame; }
    // The bridge asks once a frame time, so the frames asked for are the bridge's own clock.
    bool get_frame(int16_t* samples) override {
        const unsigned long frame = ++frames_;
        if (!armed_.exchange(false)) return false;
        for (unsigned i = 0; i < kFrame; ++i) samples[i] = i % 16 < 8 ? kClick : -kClick;
        sent_frame_ = frame;
        return true;
    }
    void put_frame(const int16_t*) override {}

    void Arm() { armed_ = true; }
    unsigned long Frame() const { return frames_; }
    unsigned long SentFrame() const { return sent_frame_; }

private:
    std::atomic<bool> armed_{false};
    std::atomic<unsigned long> frames_{0};
    std::atomic<unsigned long> sent_frame_{0};
};

// Notes the frame of the bridge's clock in which a loud frame arrives.
class ClickEar : public sua::MediaPort {
public:
    explicit ClickEar(const ClickPort& clock) : clock_(clock) {}
    unsigned clock_rate() const override { return kRate; }
    unsigned channel_count() const override { return 1; }
    unsigned samples_per_frame() const override { return kFrame; }
    bool get_frame(int16_t*) override { return false; }
    void put_frame(const int16_t* samples) override {
        for (unsigned i = 0; i < kFrame; ++i) {
            if (std::abs(samples[i]) > kHeard) {
                loud_frame_ = clock_.Frame();
                if (!listening_ || heard_) return;
                heard_frame_ = loud_frame_.load();
                heard_ = true;
                return;
            }
        }
    }

    // True once nothing loud has arrived for `frames` frames.
    bool QuietFor(unsigned long frames) const { return clock_.Frame() - loud_frame_ >= frames; }
    void Listen() {
        heard_ = false;
        listening_ = true;
    }
    bool Heard() const { return heard_; }
    unsigned long HeardFrame() const { return heard_frame_; }

private:
    const ClickPort& clock_;
    std::atomic<bool> listening_{false};
    std::atomic<bool> heard_{false};
    std::atomic<unsigned long> loud_frame_{0};
    std::atomic<unsigned long> heard_frame_{0};
};

class LoopedCall {
public:
    LoopedCall() {
        sua::MediaConfig config;
        config.ec_tail_len = 0;  // the click coming back through the microphone is the point
        sua::media::init(config, 2);
        sua::media::start();
        sua::TransportConfig transport;
        transport.port = 0;
        transport.bound_addr = "127.0.0.1";
        sua::media_transports_create(transport);
        near_ = Stream(0, 1);
        far_ = Stream(1, 0);
        sua::conf_add_port(&click_, &click_slot_);
        sua::conf_add_port(&ear_, &ear_slot_);
        // The far end answers with what it hears; the near end's ear listens to the call.
        sua::conf_connect(far_, far_);
        sua::conf_connect(near_, ear_slot_);
    }
    ~LoopedCall() { sua::media::shutdown(); }

    // The click straight into the call, the bridge on the null clock.
    void UseNullClock() {
        sua::set_null_snd_dev();
        sua::conf_disconnect(click_slot_, 0);
        sua::conf_disconnect(0, near_);
        sua::conf_connect(click_slot_, near_);
    }
    // The click out of the speaker and into the call through the microphone.
    bool UseDevice() {
        sua::conf_disconnect(click_slot_, near_);
        sua::set_snd_dev(-1, -1);
        sua::conf_connect(click_slot_, 0);
        sua::conf_connect(0, near_);
        int capture = -1, playback = -1;
        sua::get_snd_dev(&capture, &playback);
        return capture != -1 && playback != -1;
    }

    // Seconds of sound from the click leaving to its coming back; 0 when it never did. Counted
    // in frames of the bridge, since a device drives the bridge in bursts.
    double RoundTrip() {
        // The last click and what the streams made of it die away first.
        auto until = Clock::now() + 5s;
        while (!ear_.QuietFor(kQuietFrames) && Clock::now() < until) std::this_thread::sleep_for(1ms);
        ear_.Listen();
        click_.Arm();
        until = Clock::now() + 5s;
        while (!ear_.Heard() && Clock::now() < until) std::this_thread::sleep_for(1ms);
        if (!ear_.Heard()) return 0;
        return (ear_.HeardFrame() - click_.SentFrame()) * kFrame / double(kRate);
    }

private:
    static sua::ConfSlot Stream(unsigned index, unsigned peer) {
        sua::media::StreamParams params;
        params.transport_index = index;
        params.remote_addr = "127.0.0.1";
        params.remote_rtp_port = sua::media::transport_rtp_port(peer);
        params.encoding_name = "PCMU";
        params.tx_payload_type = 0;
        params.rx_payload_type = 0;
        sua::media::StreamId id = -1;
        sua::media::stream_create(params, &id);
        return sua::media::stream_conf_slot(id);
    }

    ClickPort click_;
    ClickEar ear_{click_};
    sua::ConfSlot click_slot_ = sua::INVALID_ID;
    sua::ConfSlot ear_slot_ = sua::INVALID_ID;
    sua::ConfSlot near_ = sua::INVALID_ID;
    sua::ConfSlot far_ = sua::INVALID_ID;
};

void BM_MouthToFarEndAndBack(benchmark::State& state) {
    LoopedCall call;
    double null_clock_total = 0;
    double device_total = 0;
    for (auto _ : state) {
        call.UseNullClock();
        const double null_clock = call.RoundTrip();
        if (!call.UseDevice()) {
            state.SkipWithError("no sound device opened");
            return;
        }
        const double device = call.RoundTrip();
        if (null_clock == 0 || device == 0) {
            state.SkipWithError(null_clock == 0 ? "the click did not come back on the null clock"
                                                : "the click did not come back through the device");
            return;
        }
        state.SetIterationTime(device);
        null_clock_total += null_clock;
        device_total += device;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["device_ms"] = 1000 * device_total / rounds;
    state.counters["null_clock_ms"] = 1000 * null_clock_total / rounds;
    state.counters["vs_null_clock"] = device_total / null_clock_total;
}
BENCHMARK(BM_MouthToFarEndAndBack)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
