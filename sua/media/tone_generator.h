// DTMF tones as a bridge port: each queued digit sounds its two frequencies for its on
// time, then stays silent for its off time.
#pragma once

#include <deque>
#include <mutex>

#include "sua/sua.h"

namespace sua::media {

class ToneGenerator : public MediaPort {
public:
    static constexpr short kDefaultVolume = 12288;  // peak of the two tones together

    ToneGenerator(unsigned clock_rate, unsigned samples_per_frame);

    unsigned clock_rate() const override { return clock_rate_; }
    unsigned channel_count() const override { return 1; }
    unsigned samples_per_frame() const override { return samples_per_frame_; }
    bool get_frame(int16_t* samples) override;
    void put_frame(const int16_t*) override {}

    // E_INVALID_DTMF (nothing queued) when a character has no tone.
    Status play_digits(const ToneDigit* digits, unsigned count);
    void stop();
    bool busy() const;

private:
    struct Pending {
        double low_hz;
        double high_hz;
        unsigned on_samples;
        unsigned off_samples;
        double amplitude;
        unsigned position = 0;
    };
    int16_t next_sample(Pending& tone) const;
    void drop_finished();

    unsigned clock_rate_;
    unsigned samples_per_frame_;
    mutable std::mutex mutex_;
    std::deque<Pending> queue_;
};

// The row and column frequency of a DTMF digit; false for other characters.
bool dtmf_frequencies(char digit, double* low_hz, double* high_hz);

}  // namespace sua::media
