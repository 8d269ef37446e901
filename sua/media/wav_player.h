// Loops a RIFF PCM WAV file of any rate as a bridge port (mono; channels are averaged).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sua/sua.h"

namespace sua::media {

class WavPlayer : public MediaPort {
public:
    // E_INVALID_ARG when the file is missing, no PCM WAV, or cut short.
    static Status open(const std::string& path, std::unique_ptr<WavPlayer>* player);

    unsigned clock_rate() const override { return clock_rate_; }
    unsigned channel_count() const override { return 1; }
    unsigned samples_per_frame() const override { return clock_rate_ / 50; }
    bool get_frame(int16_t* samples) override;
    void put_frame(const int16_t*) override {}

private:
    WavPlayer(unsigned clock_rate, std::vector<int16_t> samples);

    unsigned clock_rate_;
    std::vector<int16_t> samples_;
    size_t position_ = 0;
};

}  // namespace sua::media
