// Sample-rate conversion of mono 16-bit audio: a plain copy at equal rates, a half-band
// filter between a rate and its double, speexdsp for any other pair.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sua/media/halfband.h"

struct SpeexResamplerState_;

namespace sua::media {

class Resampler {
public:
    Resampler(unsigned from_rate, unsigned to_rate, unsigned quality);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Converts all of `in` and appends what comes out to `out`.
    void process(const int16_t* in, unsigned count, std::vector<int16_t>* out);

private:
    unsigned from_rate_;
    unsigned to_rate_;
    std::unique_ptr<HalfbandUpsampler> doubler_;
    std::unique_ptr<HalfbandDownsampler> halver_;
    SpeexResamplerState_* state_ = nullptr;
};

}  // namespace sua::media
