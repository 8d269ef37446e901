#include <gtest/gtest.h>

#include "app/audio/level_to_gain.h"

using namespace app;

TEST(LevelToGainTest, PiecewiseCurveWithUnityAtThirty) {
    const std::pair<int, float> cases[] = {
        {0, 0.0f},   {9, 0.225f}, {10, 0.25f}, {19, 0.475f}, {20, 0.5f}, {29, 0.95f},
        {30, 1.0f},  {49, 2.9f},  {50, 3.0f},  {69, 6.8f},   {70, 7.0f}, {100, 22.0f},
        {255, 99.5f},
    };
    for (const auto& [step, level] : cases) {
        EXPECT_FLOAT_EQ(LevelToGain(static_cast<uint8_t>(step)), level) << "step " << step;
    }
}
