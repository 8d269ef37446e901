// Synthetic audio and tone detection shared by the media tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace media_test {

inline std::vector<int16_t> sine(double hz, unsigned rate, size_t count, double amplitude = 8000,
                                 size_t start = 0) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * double(start + i) / rate)));
    return samples;
}

// Share of the signal's energy at `hz` (Goertzel), 0..1.
inline double energy_share(const std::vector<int16_t>& samples, double hz, unsigned rate) {
    if (samples.empty()) return 0;
    double coeff = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double s1 = 0, s2 = 0, total = 0;
    for (int16_t sample : samples) {
        double s0 = sample + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += double(sample) * sample;
    }
    double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return total > 0 ? 2 * power / (samples.size() * total) : 0;
}

}  // namespace media_test
