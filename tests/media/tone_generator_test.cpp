#include <gtest/gtest.h>

#include "audio_probe.h"
#include "sua/media/tone_generator.h"

namespace sua::media {
namespace {

constexpr unsigned kRate = 8000;
constexpr unsigned kFrame = 64;

std::vector<int16_t> pull(ToneGenerator& tones, unsigned frames) {
    std::vector<int16_t> samples(frames * kFrame);
    for (unsigned i = 0; i < frames; ++i) tones.get_frame(&samples[i * kFrame]);
    return samples;
}

struct DigitCase {
    char digit;
    double low_hz;
    double high_hz;
};

class ToneDigits : public testing::TestWithParam<DigitCase> {};

TEST_P(ToneDigits, SoundTheirTwoFrequencies) {
    ToneGenerator tones(kRate, kFrame);
    ToneDigit digit{GetParam().digit, 100, 100, 0};
    ASSERT_EQ(tones.play_digits(&digit, 1), SUCCESS);
    auto on = pull(tones, 800 / kFrame);  // 100 ms
    double low = media_test::energy_share(on, GetParam().low_hz, kRate);
    double high = media_test::energy_share(on, GetParam().high_hz, kRate);
    EXPECT_GT(low, 0.35);
    EXPECT_GT(high, 0.35);
    EXPECT_GT(low + high, 0.9);
}

INSTANTIATE_TEST_SUITE_P(Keypad, ToneDigits,
                         testing::Values(DigitCase{'1', 697, 1209}, DigitCase{'5', 770, 1336},
                                         DigitCase{'9', 852, 1477}, DigitCase{'0', 941, 1336},
                                         DigitCase{'*', 941, 1209}, DigitCase{'#', 941, 1477},
                                         DigitCase{'A', 697, 1633}, DigitCase{'d', 941, 1633}));

TEST(ToneGenerator, FallsSilentAfterOnAndOffTimes) {
    ToneGenerator tones(kRate, kFrame);
    ToneDigit digit{'5', 100, 100, 0};
    tones.play_digits(&digit, 1);
    auto samples = pull(tones, 200 * kRate / 1000 / kFrame);  // 25 frames = 200 ms
    auto peak = [&](size_t from, size_t to) {
        int most = 0;
        for (size_t i = from; i < to; ++i) most = std::max(most, std::abs(int(samples[i])));
        return most;
    };
    EXPECT_GT(peak(0, 800), 5000);
    EXPECT_LE(peak(0, 800), ToneGenerator::kDefaultVolume);
    EXPECT_EQ(peak(800, 1600), 0);
    EXPECT_FALSE(tones.busy());
    int16_t frame[kFrame];
    EXPECT_FALSE(tones.get_frame(frame));
}

TEST(ToneGenerator, RefusesNonDigitsAndStops) {
    ToneGenerator tones(kRate, kFrame);
    ToneDigit digits[] = {{'1', 100, 0, 0}, {'r', 100, 0, 0}};
    EXPECT_EQ(tones.play_digits(digits, 2), E_INVALID_DTMF);
    EXPECT_FALSE(tones.busy()) << "nothing queued";
    ToneDigit quiet{'1', 1000, 0, 1000};
    ASSERT_EQ(tones.play_digits(&quiet, 1), SUCCESS);
    auto samples = pull(tones, 4);
    EXPECT_LE(*std::max_element(samples.begin(), samples.end()), 1000);
    tones.stop();
    EXPECT_FALSE(tones.busy());
}

}  // namespace
}  // namespace sua::media
