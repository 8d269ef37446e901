// echo_tone_check CALLEE_URI
// Calls an echoing callee with the phone's engine (PCMU, the bridge at its usual clock rate),
// sends a tone into the call and listens to what comes back: the tone must keep its frequency
// and its level through both conversions of the bridge, the codec and the network path.
// Prints one line and exits 0 when the tone came back whole, 1 when it did not, 2 on errors.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "sua/sua.h"
#include "tools/sua-peer/loopback_engine.h"
#include "tools/sua-peer/tone_ports.h"

namespace {

constexpr double kToneHz = 1000;
constexpr double kSentRms = 8000 / std::numbers::sqrt2;  // the tone source's amplitude
constexpr double kMinimumShare = 0.9;
constexpr double kLevelToleranceDb = 1.0;
constexpr auto kSettle = std::chrono::seconds(1);  // jitter buffer filled, echo path primed
constexpr unsigned kMeasuredFrames = 100;            // 2 s
constexpr auto kCallLimit = std::chrono::seconds(15);

// Keeps the frames that come back from the call once armed.
class EchoRecorder : public sua::MediaPort {
public:
    unsigned clock_rate() const override { return sua_peer::kToneRate; }
    unsigned channel_count() const override { return 1; }
    unsigned samples_per_frame() const override { return sua_peer::kToneFrame; }
    bool get_frame(int16_t*) override { return false; }
    void put_frame(const int16_t* samples) override {
        std::lock_guard hold(lock_);
        if (!armed_ || samples_.size() >= kMeasuredFrames * sua_peer::kToneFrame) return;
        samples_.insert(samples_.end(), samples, samples + sua_peer::kToneFrame);
        if (samples_.size() >= kMeasuredFrames * sua_peer::kToneFrame) full_.notify_all();
    }
    void arm() {
        std::lock_guard hold(lock_);
        armed_ = true;
    }
    // The recorded samples; fewer than asked for when the time ran out.
    std::vector<int16_t> wait_full(std::chrono::steady_clock::duration limit) {
        std::unique_lock hold(lock_);
        full_.wait_for(hold, limit, [this] { return samples_.size() >= kMeasuredFrames * sua_peer::kToneFrame; });
        return samples_;
    }

private:
    std::mutex lock_;
    std::condition_variable full_;
    bool armed_ = false;
    std::vector<int16_t> samples_;
};

struct CallWatch {
    std::mutex lock;
    std::condition_variable changed;
    sua::ConfSlot slot = sua::INVALID_ID;
};

double Rms(const std::vector<int16_t>& samples) {
    double energy = 0;
    for (int16_t sample : samples) energy += double(sample) * sample;
    return samples.empty() ? 0 : std::sqrt(energy / samples.size());
}

bool StartEngine(CallWatch& watch) {
    if (sua::create() != sua::SUCCESS) return false;
    sua::Config config;
    sua::config_default(&config);
    config.cb.on_call_media_state = [&watch](sua::CallId call) {
        sua::CallInfo info;
        if (sua::call_get_info(call, &info) != sua::SUCCESS) return;
        if (info.media_status != sua::CALL_MEDIA_ACTIVE) return;
        std::lock_guard hold(watch.lock);
        watch.slot = info.conf_slot;
        watch.changed.notify_all();
    };
    return sua_peer::start_loopback_engine(config, 0, 41000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CALLEE_URI\n", argv[0]);
        return 2;
    }
    CallWatch watch;
    if (!StartEngine(watch)) {
        std::fprintf(stderr, "echo_tone_check: the engine did not start\n");
        sua::destroy();
        return 2;
    }
    sua::AccConfig account;
    sua::acc_config_default(&account);
    account.id = "sip:100@127.0.0.1:" + std::to_string(sua::transport_port());
    sua::AccId acc = sua::INVALID_ID;
    sua::CallId call = sua::INVALID_ID;
    sua_peer::ToneSource tone(kToneHz);
    EchoRecorder echo;
    sua::ConfSlot tone_slot = sua::INVALID_ID, echo_slot = sua::INVALID_ID;
    sua::conf_add_port(&tone, &tone_slot);
    sua::conf_add_port(&echo, &echo_slot);
    if (sua::acc_add(account, true, &acc) != sua::SUCCESS ||
        sua::call_make_call(acc, argv[1], 0, nullptr, &call) != sua::SUCCESS) {
        std::fprintf(stderr, "echo_tone_check: the call could not be placed\n");
        sua::destroy();
        return 2;
    }
    sua::ConfSlot call_slot = sua::INVALID_ID;
    {
        std::unique_lock hold(watch.lock);
        watch.changed.wait_for(hold, kCallLimit, [&watch] { return watch.slot != sua::INVALID_ID; });
        call_slot = watch.slot;
    }
    if (call_slot == sua::INVALID_ID) {
        std::fprintf(stderr, "echo_tone_check: the call never carried media\n");
        sua::destroy();
        return 2;
    }
    sua::conf_connect(tone_slot, call_slot);
    sua::conf_connect(call_slot, echo_slot);
    std::this_thread::sleep_for(kSettle);
    echo.arm();
    const std::vector<int16_t> back = echo.wait_full(kCallLimit);
    sua::call_hangup_all();
    sua::destroy();

    const double share =
        sua_peer::tone_share(back.data(), static_cast<unsigned>(back.size()), kToneHz, sua_peer::kToneRate);
    const double level_db = 20 * std::log10(std::max(Rms(back), 1.0) / kSentRms);
    const bool whole = share >= kMinimumShare && std::fabs(level_db) <= kLevelToleranceDb;
    std::printf("tone %.0f Hz through the echoed call: %.1f %% of the energy at %.0f Hz, level %+.2f dB "
                "from sent: %s\n",
                kToneHz, 100 * share, kToneHz, level_db, whole ? "kept" : "NOT kept");
    return whole ? 0 : 1;
}
