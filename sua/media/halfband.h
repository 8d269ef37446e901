// Conversion between a rate and its double (8 and 16 kHz) with one half-band FIR filter.
// Every other tap of a half-band filter is zero and the middle one is a half, so each
// output sample costs one short dot product of 16-bit numbers where a general resampler
// pays for its whole kernel. The filter passes 0..3.4 kHz within 0.01 dB and stops
// 4.6..8 kHz by 70 dB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sua::media {

// Non-zero taps on each side of the middle one.
constexpr unsigned kHalfbandTaps = 16;

// One stream's samples as the filter reads them: the last kLength - 1 samples of earlier
// calls, then a chunk of new ones, all in a row. New samples are copied in a chunk at a
// time, so that reading a window never waits on a sample just stored.
class HalfbandRun {
public:
    static constexpr unsigned kLength = 2 * kHalfbandTaps;  // samples under the taps
    static constexpr unsigned kChunk = 80;

    // Room for up to kChunk new samples.
    int16_t* chunk() { return samples_.data() + kLength - 1; }
    // The kLength samples that end with new sample `index`, oldest first.
    const int16_t* window(unsigned index) const { return samples_.data() + index; }
    // Moves the last kLength - 1 samples to the front once `count` new ones were read.
    void keep_tail(unsigned count);

private:
    std::array<int16_t, kLength - 1 + kChunk> samples_{};
};

class HalfbandUpsampler {
public:
    // Writes 2 * count samples to `out`; the output lags the input by kHalfbandTaps samples.
    void process(const int16_t* in, size_t count, int16_t* out);

private:
    HalfbandRun inputs_;
};

class HalfbandDownsampler {
public:
    // Writes one sample per two taken (an odd one waits for the next call); returns how many.
    size_t process(const int16_t* in, size_t count, int16_t* out);

private:
    // The even-numbered inputs fall on the filter's middle, the odd-numbered ones on its taps.
    HalfbandRun evens_;
    HalfbandRun odds_;
    int16_t pending_even_ = 0;
    bool has_pending_even_ = false;
};

}  // namespace sua::media
