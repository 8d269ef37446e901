// PCMU and PCMA as codecs, with a concealment that repeats the last frame while fading out.
#include <algorithm>
#include <cstring>

#include "sua/media/codec.h"
#include "sua/media/g711.h"

namespace sua::media {
namespace {

// Concealed frames after the last decoded one that still carry sound.
constexpr int kConcealedFramesAudible = 4;

class G711Codec : public Codec {
public:
    explicit G711Codec(bool ulaw) : ulaw_(ulaw) {}

    // One byte per sample, so a frame's byte count equals its sample count.
    size_t frame_bytes() const override { return kCodecFrameSamples; }

    size_t encode(const int16_t* pcm, uint8_t* out) override {
        for (unsigned i = 0; i < kCodecFrameSamples; ++i)
            out[i] = ulaw_ ? linear_to_ulaw(pcm[i]) : linear_to_alaw(pcm[i]);
        return kCodecFrameSamples;
    }

    void decode(const uint8_t* frame, size_t len, int16_t* pcm) override {
        // A short payload is decoded as far as it goes and the rest is zeroed; a long one is cut
        // off.
        size_t used = std::min<size_t>(len, kCodecFrameSamples);
        for (size_t i = 0; i < used; ++i)
            pcm[i] = ulaw_ ? ulaw_to_linear(frame[i]) : alaw_to_linear(frame[i]);
        std::fill(pcm + used, pcm + kCodecFrameSamples, int16_t{0});
        // Keeps the frame for conceal() and restarts its fade.
        std::memcpy(last_, pcm, sizeof last_);
        concealed_ = 0;
    }

    void conceal(int16_t* pcm) override {
        ++concealed_;
        // The first concealed frame plays at 4/5 of the last decoded one, then 3/5, 2/5 and 1/5;
        // from the fifth on, the weight is 0 and the frame is silent.
        int weight = std::max(0, kConcealedFramesAudible - concealed_ + 1);
        for (unsigned i = 0; i < kCodecFrameSamples; ++i)
            pcm[i] = static_cast<int16_t>(last_[i] * weight / (kConcealedFramesAudible + 1));
    }

private:
    bool ulaw_;
    int16_t last_[kCodecFrameSamples] = {};
    int concealed_ = 0;
};

}  // namespace

std::unique_ptr<Codec> make_g711_codec(bool ulaw) { return std::make_unique<G711Codec>(ulaw); }

}  // namespace sua::media
