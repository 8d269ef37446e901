#include "sua/media/halfband.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sua::media {
namespace {

constexpr unsigned kWindow = HalfbandRun::kLength;
// Kaiser window shape; 7 balances stop-band depth against pass-band flatness for 16 taps.
constexpr double kKaiserBeta = 7.0;
// Taps are fractions in units of 2^-15.
constexpr int kTapShift = 15;

using Taps = std::array<int16_t, kWindow>;

double bessel_i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// The taps at odd distances 1, 3, 5, ... from the middle, laid out as they meet a window of
// the samples in between (mirrored about its centre): a windowed sinc cut off at a quarter
// of the high rate, scaled so that the filter passes a constant unchanged.
Taps make_taps() {
    std::array<double, kHalfbandTaps> one_side{};
    const double half_width = 2.0 * kHalfbandTaps;
    double sum = 0;
    for (unsigned k = 0; k < kHalfbandTaps; ++k) {
        const double n = 2.0 * k + 1;
        const double ratio = n / half_width;
        const double window = bessel_i0(kKaiserBeta * std::sqrt(1 - ratio * ratio)) / bessel_i0(kKaiserBeta);
        one_side[k] = std::sin(std::numbers::pi * n / 2) / (std::numbers::pi * n) * window;
        sum += one_side[k];
    }
    Taps taps{};
    for (unsigned k = 0; k < kHalfbandTaps; ++k) {
        const auto tap = static_cast<int16_t>(std::lround(one_side[k] * 0.25 / sum * (1 << kTapShift)));
        taps[kHalfbandTaps - 1 - k] = tap;
        taps[kHalfbandTaps + k] = tap;
    }
    return taps;
}

const Taps kTaps = make_taps();

// The taps' sum over the window, in units of 2^-15. Their magnitudes add up to 1.22, so
// even full-scale samples keep the sum, with the middle tap added, within 32 bits (and the
// compiler vectorises an integer sum).
int32_t filtered(const int16_t* window) {
    int32_t sum = 0;
    for (unsigned i = 0; i < kWindow; ++i) sum += kTaps[i] * window[i];
    return sum;
}

// Rounds a sum in units of 2^-shift to the nearest sample, clipped to 16 bits.
int16_t to_sample(int32_t sum, int shift) {
    const int32_t rounded = (sum + (1 << (shift - 1))) >> shift;
    return static_cast<int16_t>(std::clamp(rounded, int32_t{-32768}, int32_t{32767}));
}

}  // namespace

void HalfbandRun::keep_tail(unsigned count) {
    std::copy_n(samples_.data() + count, kLength - 1, samples_.data());
}

// The new sample and the one kHalfbandTaps before it frame the window's centre; the
// output is that older sample and the point half-way to the next.
void HalfbandUpsampler::process(const int16_t* in, size_t count, int16_t* out) {
    while (count > 0) {
        const auto taken = static_cast<unsigned>(std::min<size_t>(count, HalfbandRun::kChunk));
        std::copy_n(in, taken, inputs_.chunk());
        for (unsigned i = 0; i < taken; ++i) {
            const int16_t* window = inputs_.window(i);
            *out++ = window[kHalfbandTaps - 1];
            *out++ = to_sample(filtered(window), kTapShift - 1);
        }
        inputs_.keep_tail(taken);
        in += taken;
        count -= taken;
    }
}

// An output per pair of inputs: the even one kHalfbandTaps pairs back is the middle, the
// odd ones around it meet the taps.
size_t HalfbandDownsampler::process(const int16_t* in, size_t count, int16_t* out) {
    size_t written = 0;
    size_t read = 0;
    while (read < count) {
        unsigned pairs = 0;
        if (has_pending_even_) {
            evens_.chunk()[0] = pending_even_;
            odds_.chunk()[0] = in[read++];
            has_pending_even_ = false;
            pairs = 1;
        }
        for (; read + 1 < count && pairs < HalfbandRun::kChunk; read += 2, ++pairs) {
            evens_.chunk()[pairs] = in[read];
            odds_.chunk()[pairs] = in[read + 1];
        }
        if (read + 1 == count && pairs < HalfbandRun::kChunk) {
            pending_even_ = in[read++];
            has_pending_even_ = true;
        }
        for (unsigned i = 0; i < pairs; ++i) {
            const int32_t middle = int32_t{evens_.window(i)[kHalfbandTaps]} << (kTapShift - 1);
            out[written++] = to_sample(middle + filtered(odds_.window(i)), kTapShift);
        }
        evens_.keep_tail(pairs);
        odds_.keep_tail(pairs);
    }
    return written;
}

}  // namespace sua::media
