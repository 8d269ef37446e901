/*
 * Wraps a speexdsp echo canceller and a preprocessor tied to it. playback() feeds each played
 * frame as the echo reference; capture() removes the echo from a captured frame and then runs the
 * preprocessor over the result.
 */
#include "sua/media/echo_canceller.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

namespace sua::media {

EchoCanceller::EchoCanceller(unsigned clock_rate, unsigned frame_samples, unsigned tail_ms) {
    int rate = static_cast<int>(clock_rate);
    // The tail is converted to samples, multiplying before dividing: 8000 Hz and 200 ms give 1600.
    int tail_samples = static_cast<int>(clock_rate * tail_ms / 1000);
    echo_ = speex_echo_state_init(static_cast<int>(frame_samples), tail_samples);
    speex_echo_ctl(echo_, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    preprocess_ = speex_preprocess_state_init(static_cast<int>(frame_samples), rate);
    speex_preprocess_ctl(preprocess_, SPEEX_PREPROCESS_SET_ECHO_STATE, echo_);
}

EchoCanceller::~EchoCanceller() {
    // The preprocessor is destroyed first because it was given a pointer to the echo state.
    speex_preprocess_state_destroy(preprocess_);
    speex_echo_state_destroy(echo_);
}

void EchoCanceller::playback(const int16_t* frame) { speex_echo_playback(echo_, frame); }

void EchoCanceller::capture(const int16_t* frame, int16_t* out) {
    speex_echo_capture(echo_, frame, out);
    speex_preprocess_run(preprocess_, out);
}

}  // namespace sua::media
