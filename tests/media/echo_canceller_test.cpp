#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "sua/media/echo_canceller.h"

namespace sua::media {
namespace {

constexpr unsigned kRate = 16000;
constexpr unsigned kFrame = 320;

double energy(const std::vector<int16_t>& samples) {
    double total = 0;
    for (int16_t sample : samples) total += double(sample) * sample;
    return total;
}

// What the speaker plays comes back into the microphone one frame later at half strength;
// once the canceller has learned the path, little of it is left.
TEST(EchoCanceller, RemovesALearnedEcho) {
    EchoCanceller canceller(kRate, kFrame, 200);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 3000);
    std::vector<int16_t> played(kFrame), previous(kFrame, 0), captured(kFrame), cleaned(kFrame);
    double echo_energy = 0, left_energy = 0;
    for (int frame = 0; frame < 400; ++frame) {
        for (auto& sample : played) sample = static_cast<int16_t>(std::clamp(noise(random), -32000.0, 32000.0));
        for (unsigned i = 0; i < kFrame; ++i) captured[i] = static_cast<int16_t>(previous[i] / 2);
        canceller.capture(captured.data(), cleaned.data());
        canceller.playback(played.data());
        previous = played;
        if (frame >= 300) {
            echo_energy += energy(captured);
            left_energy += energy(cleaned);
        }
    }
    EXPECT_LT(left_energy, echo_energy * 0.1);
}

}  // namespace
}  // namespace sua::media
