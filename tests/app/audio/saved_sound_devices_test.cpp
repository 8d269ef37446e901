#include <gtest/gtest.h>

#include "app/audio/saved_sound_devices.h"
#include "tests/app/fake_sound_device.h"

namespace {

using namespace app;

TEST(SavedSoundDevicesTest, BothNamesMustBeFoundInTheirDirection) {
    const sua::SndDevInfo devices[] = {
        Device("Speakers", 0, 2), Device("Headset", 2, 0), Device("Headset", 1, 2),
        Device("USB Mic", 1, 0),  Device("", 1, 1),
    };
    struct Case {
        const char* microphone;
        const char* speaker;
        int capture;  // -1: nothing is chosen
        int playback;
    };
    const Case cases[] = {
        {"USB Mic", "Speakers", 3, 0},
        {"Headset", "Headset", 1, 2},   // the first of a name with the needed direction
        {"USB Mic", "Monitor", -1, -1}, // the speaker is gone: both stay the defaults
        {"Speakers", "Speakers", -1, -1},
        {"", "", -1, -1},               // an empty saved name matches no device
        {"headset", "Speakers", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.microphone) + " / " + c.speaker);
        const auto found = FindSavedSoundDevices(devices, c.microphone, c.speaker);
        if (c.capture < 0) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->capture, c.capture);
        EXPECT_EQ(found->playback, c.playback);
    }
}

}  // namespace
