// G.729 Annex A through bcg729. Frame types by size: 10 bytes speech, 2 bytes a silence
// description; the 6.4 and 11.8 kbit/s sizes (8, 15) are beyond Annex A and, like any
// other size, count as lost.
// The library's headers declare C functions without C linkage for C++.
extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include "sua/media/codec.h"

namespace sua::media {
namespace {

constexpr size_t kSpeechFrameBytes = 10;
constexpr size_t kSidFrameBytes = 2;

class G729Codec : public Codec {
public:
    G729Codec() : encoder_(initBcg729EncoderChannel(0)), decoder_(initBcg729DecoderChannel()) {}
    ~G729Codec() override {
        closeBcg729EncoderChannel(encoder_);
        closeBcg729DecoderChannel(decoder_);
    }
    G729Codec(const G729Codec&) = delete;
    G729Codec& operator=(const G729Codec&) = delete;

    size_t frame_bytes() const override { return kSpeechFrameBytes; }

    size_t encode(const int16_t* pcm, uint8_t* out) override {
        uint8_t length = 0;
        bcg729Encoder(encoder_, pcm, out, &length);
        return length;
    }

    void decode(const uint8_t* frame, size_t len, int16_t* pcm) override {
        if (len == kSpeechFrameBytes) {
            bcg729Decoder(decoder_, frame, kSpeechFrameBytes, 0, 0, 0, pcm);
        } else if (len == kSidFrameBytes) {
            bcg729Decoder(decoder_, frame, kSidFrameBytes, 0, 1, 0, pcm);
        } else {
            conceal(pcm);
        }
    }

    void conceal(int16_t* pcm) override {
        const uint8_t nothing[kSpeechFrameBytes] = {};
        bcg729Decoder(decoder_, nothing, 0, 1, 0, 0, pcm);
    }

private:
    bcg729EncoderChannelContextStruct* encoder_;
    bcg729DecoderChannelContextStruct* decoder_;
};

}  // namespace

std::unique_ptr<Codec> make_g729_codec() { return std::make_unique<G729Codec>(); }

}  // namespace sua::media
