// Sample-rate conversion of mono 16-bit audio through speexdsp; a plain copy at equal rates.
#pragma once

#include <cstdint>
#include <vector>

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
    SpeexResamplerState_* state_ = nullptr;
};

}  // namespace sua::media
