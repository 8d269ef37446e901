#include "tools/sua-peer/tone_ports.h"

#include <cmath>
#include <numbers>

namespace sua_peer {
namespace {

constexpr double kAmplitude = 8000;
constexpr double kDominantShare = 0.6;
constexpr double kMinimumEnergyPerSample = 1e4;  // below that the frame is silence
constexpr unsigned kFramesToReport = 10;

}  // namespace

bool ToneSource::get_frame(int16_t* samples) {
    for (unsigned i = 0; i < kToneFrame; ++i, ++position_) {
        samples[i] = static_cast<int16_t>(std::lround(
            kAmplitude * std::sin(2 * std::numbers::pi * hz_ * double(position_) / kToneRate)));
    }
    return true;
}

double tone_share(const int16_t* samples, unsigned count, double hz, unsigned rate) {
    const double coeff = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double s1 = 0, s2 = 0, total = 0;
    for (unsigned i = 0; i < count; ++i) {
        const double s0 = samples[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += double(samples[i]) * samples[i];
    }
    if (total < kMinimumEnergyPerSample * count) return 0;
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2 * power / (count * total);
}

void ToneDetector::put_frame(const int16_t* samples) {
    const bool tone = tone_share(samples, kToneFrame, hz_, kToneRate) >= kDominantShare;
    if (reported_) {
        // A tone that went away for a run of frames is reported again when it comes back.
        run_ = tone ? 0 : run_ + 1;
        if (run_ < kFramesToReport) return;
        reported_ = false;
        run_ = 0;
        return;
    }
    run_ = tone ? run_ + 1 : 0;
    if (run_ >= kFramesToReport) {
        reported_ = true;
        run_ = 0;
        on_detected_();
    }
}

}  // namespace sua_peer
