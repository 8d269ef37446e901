// Acoustic echo cancellation on the sound device path (speexdsp): the played frame is
// remembered, and the next captured frame has its echo removed.
#pragma once

#include <cstdint>
#include <vector>

struct SpeexEchoState_;
struct SpeexPreprocessState_;

namespace sua::media {

class EchoCanceller {
public:
    EchoCanceller(unsigned clock_rate, unsigned frame_samples, unsigned tail_ms);
    ~EchoCanceller();
    EchoCanceller(const EchoCanceller&) = delete;
    EchoCanceller& operator=(const EchoCanceller&) = delete;

    void playback(const int16_t* frame);
    // Writes the captured frame without its echo into `out`.
    void capture(const int16_t* frame, int16_t* out);

private:
    SpeexEchoState_* echo_ = nullptr;
    SpeexPreprocessState_* preprocess_ = nullptr;
};

}  // namespace sua::media
