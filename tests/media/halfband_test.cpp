#include "sua/media/halfband.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio_probe.h"

namespace sua::media {
namespace {

constexpr size_t kNarrowSamples = 1600;  // 200 ms at 8 kHz
constexpr size_t kSettled = 200;         // samples at either end left out of the measures

double rms(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t sample : samples) sum += double(sample) * sample;
    return std::sqrt(sum / samples.size());
}

std::vector<int16_t> middle(const std::vector<int16_t>& samples) {
    return {samples.begin() + kSettled, samples.end() - kSettled};
}

std::vector<int16_t> doubled(const std::vector<int16_t>& narrow) {
    std::vector<int16_t> wide(2 * narrow.size());
    HalfbandUpsampler upsampler;
    // In pieces of a tone generator's frame, odd ones included, as the bridge hands them on.
    for (size_t at = 0; at < narrow.size(); at += 64) {
        size_t count = std::min<size_t>(64, narrow.size() - at);
        upsampler.process(narrow.data() + at, count, wide.data() + 2 * at);
    }
    return wide;
}

std::vector<int16_t> halved(const std::vector<int16_t>& wide) {
    std::vector<int16_t> narrow(wide.size() / 2 + 1);
    HalfbandDownsampler downsampler;
    size_t written = 0;
    for (size_t at = 0; at < wide.size(); at += 77)
        written += downsampler.process(wide.data() + at, std::min<size_t>(77, wide.size() - at), narrow.data() + written);
    narrow.resize(written);
    return narrow;
}

class HalfbandTones : public testing::TestWithParam<double> {};

TEST_P(HalfbandTones, KeepFrequencyAndLevelBothWays) {
    const double hz = GetParam();
    const auto narrow = media_test::sine(hz, 8000, kNarrowSamples);
    const auto wide = doubled(narrow);
    EXPECT_GT(media_test::energy_share(middle(wide), hz, 16000), 0.999);
    EXPECT_LT(media_test::energy_share(middle(wide), 8000 - hz, 16000), 1e-5) << "mirror image left";
    EXPECT_NEAR(rms(middle(wide)) / rms(middle(narrow)), 1.0, 0.005);

    const auto back = halved(media_test::sine(hz, 16000, 2 * kNarrowSamples));
    ASSERT_EQ(back.size(), kNarrowSamples);
    EXPECT_GT(media_test::energy_share(middle(back), hz, 8000), 0.999);
    EXPECT_NEAR(rms(middle(back)) / rms(middle(narrow)), 1.0, 0.005);
}

INSTANTIATE_TEST_SUITE_P(SpeechBand, HalfbandTones, testing::Values(300.0, 1000.0, 2500.0, 3400.0));

TEST(Halfband, DownsamplingStopsWhatWouldFoldIntoTheSpeechBand) {
    for (double hz : {4700.0, 6000.0, 7500.0}) {
        const auto back = halved(media_test::sine(hz, 16000, 2 * kNarrowSamples, 20000));
        EXPECT_LT(rms(middle(back)), 20000 * 0.001) << hz << " Hz";
    }
}

// The filter overshoots at the edges of a full-scale square wave; wrapping around would
// turn a peak into a jump from one end of the range to the other.
TEST(Halfband, FullScaleSquareWaveClipsInsteadOfWrapping) {
    std::vector<int16_t> square(kNarrowSamples);
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 8) % 2 ? -32768 : 32767;
    const auto wide = middle(doubled(square));
    int largest_step = 0;
    for (size_t i = 1; i < wide.size(); ++i) largest_step = std::max(largest_step, std::abs(wide[i] - wide[i - 1]));
    EXPECT_LT(largest_step, 50000);
}

}  // namespace
}  // namespace sua::media
