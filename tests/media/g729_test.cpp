#include <gtest/gtest.h>

#include "audio_probe.h"
#include "sua/media/codec.h"

namespace sua::media {
namespace {

// Encodes and decodes one second of a tone frame by frame.
std::vector<int16_t> through_codec(Codec& codec, double hz) {
    auto input = media_test::sine(hz, kCodecClockRate, kCodecClockRate);
    std::vector<int16_t> output(input.size());
    uint8_t coded[kCodecFrameSamples];  // room for a G.711 frame
    for (size_t at = 0; at < input.size(); at += kCodecFrameSamples) {
        size_t len = codec.encode(&input[at], coded);
        EXPECT_EQ(len, codec.frame_bytes());
        codec.decode(coded, len, &output[at]);
    }
    // Skip the coder's start-up.
    return {output.begin() + 800, output.end()};
}

TEST(G729, KeepsAToneFrequency) {
    for (double hz : {440.0, 1000.0, 2000.0}) {
        auto codec = make_codec(CodecKind::G729);
        auto decoded = through_codec(*codec, hz);
        EXPECT_GT(media_test::energy_share(decoded, hz, kCodecClockRate), 0.6) << hz;
        EXPECT_LT(media_test::energy_share(decoded, hz * 1.37, kCodecClockRate), 0.1) << hz;
    }
}

TEST(G729, ConcealsLostAndOddSizedFrames) {
    auto codec = make_codec(CodecKind::G729);
    through_codec(*codec, 1000);
    int16_t pcm[kCodecFrameSamples];
    const uint8_t eight_bytes[8] = {};
    codec->decode(eight_bytes, sizeof eight_bytes, pcm);  // 6.4 kbit/s: not Annex A, concealed
    codec->conceal(pcm);
    long energy = 0;
    for (int16_t sample : pcm) energy += std::abs(sample);
    EXPECT_GT(energy, 0) << "concealment continues the voice";
}

TEST(G711Codec, CarriesAToneBothLaws) {
    for (CodecKind kind : {CodecKind::Pcmu, CodecKind::Pcma}) {
        auto codec = make_codec(kind);
        EXPECT_GT(media_test::energy_share(through_codec(*codec, 1000), 1000, kCodecClockRate), 0.9);
    }
}

}  // namespace
}  // namespace sua::media
