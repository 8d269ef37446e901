// Pure rules of the volume panel, recording and the advanced settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/audio/call_recording.h"
#include "app/settings/port_text.h"
#include "app/audio/sound_device_lists.h"
#include "platform/open_folder.h"
#include "tests/app/fake_sound_device.h"

namespace {

using namespace app;

std::vector<int> DevicesOf(const std::vector<SoundDeviceRow>& rows) {
    std::vector<int> devices;
    for (const SoundDeviceRow& row : rows) devices.push_back(row.device);
    return devices;
}

TEST(SoundDeviceRows, EachDirectionListsItsDevicesAndMarksTheOneInUse) {
    const std::vector<sua::SndDevInfo> devices = {
        Device("Mic only", 2, 0), Device("Headset", 1, 2), Device("Speakers", 0, 2), Device("Nothing", 0, 0)};
    struct Case {
        SoundDevicePair in_use;
        int microphone_row;
        int speaker_row;
    };
    const Case cases[] = {
        {{-1, -1}, -1, -1},  // the engine's defaults: nothing selected
        {{0, 2}, 0, 1},
        {{1, 1}, 1, 0},      // a device of both directions has a row in each list
        {{2, 0}, -1, -1},    // ids of the wrong direction match no row
        {{3, 3}, -1, -1},
        {{7, 9}, -1, -1},
    };
    for (const Case& c : cases) {
        const SoundDeviceRows rows = BuildSoundDeviceRows(devices, c.in_use);
        EXPECT_EQ(DevicesOf(rows.microphones), (std::vector<int>{0, 1}));
        EXPECT_EQ(DevicesOf(rows.speakers), (std::vector<int>{1, 2}));
        EXPECT_EQ(rows.microphone_selected, c.microphone_row) << c.in_use.capture;
        EXPECT_EQ(rows.speaker_selected, c.speaker_row) << c.in_use.playback;
    }
    EXPECT_EQ(BuildSoundDeviceRows(devices, {}).speakers[0].text, "{f 3}Headset{/f}");
}

TEST(SoundDeviceRows, LongNamesAreCutButNeverTheMarkupNorACharacter) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        // Names that once left a piece of the closing markup behind.
        {std::string(34, 'x'), std::string(34, 'x')},
        {std::string(36, 'x'), std::string(36, 'x')},
        {"alsa_output.pci-0000_00_1f.3.analog-stereo", "alsa_output.pci-0000_00_1f.3.analog-stereo"},
        {std::string(60, 'x'), std::string(42, 'x')},
        // 15 three-byte characters: the 15th would end past byte 42.
        {"麦克风麦克风麦克风麦克风麦克风", "麦克风麦克风麦克风麦克风麦克"},
        {"Bad \xff byte", "Bad \xEF\xBF\xBD byte"},
        {"100% %s", "100% %s"},
    };
    for (const Case& c : cases) EXPECT_EQ(SoundDeviceRowText(c.name), "{f 3}" + c.shown + "{/f}") << c.name;
}

std::tm Start(int year, int month, int day, int hour, int minute, int second) {
    std::tm start{};
    start.tm_year = year - 1900;
    start.tm_mon = month - 1;
    start.tm_mday = day;
    start.tm_hour = hour;
    start.tm_min = minute;
    start.tm_sec = second;
    return start;
}

TEST(RecordingFileName, NamedByTheStartTimeInTheFolder) {
    const auto none = [](const std::string&) { return false; };
    const std::tm start = Start(2013, 1, 5, 14, 30, 5);
    EXPECT_EQ(RecordingFilePath("/home/u/rec", start, none), "/home/u/rec/rcd_2013_01_05_143005.wav");
    EXPECT_EQ(RecordingFilePath("/opt/phone/", start, none), "/opt/phone/rcd_2013_01_05_143005.wav");
    EXPECT_EQ(RecordingFilePath("/a%s%n", start, none), "/a%s%n/rcd_2013_01_05_143005.wav");
}

TEST(RecordingFileName, ASecondRecordingInTheSameSecondGetsAFreeName) {
    std::set<std::string> existing = {"/r/rcd_2020_12_31_235959.wav", "/r/rcd_2020_12_31_235959_2.wav"};
    const auto taken = [&](const std::string& path) { return existing.count(path) > 0; };
    const std::tm start = Start(2020, 12, 31, 23, 59, 59);
    EXPECT_EQ(RecordingFilePath("/r", start, taken), "/r/rcd_2020_12_31_235959_3.wav");
    EXPECT_EQ(RecordingFilePath("/r", start, [](const std::string&) { return true; }), std::nullopt);
}

TEST(RecordingFileName, AFolderLongerThanTheRoomLeftIsRefused) {
    const auto none = [](const std::string&) { return false; };
    const std::tm start = Start(2013, 1, 5, 14, 30, 5);
    const std::string longest = "/" + std::string(kRecordingFolderMaxBytes - 1, 'f');
    const auto path = RecordingFilePath(longest, start, none);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->size(), 255u);
    EXPECT_EQ(RecordingFilePath(longest + "f", start, none), std::nullopt);
}

TEST(PortText, LeadingNumberInSixteenBitsWithTheDefaultForZero) {
    struct Case {
        const char* text;
        uint16_t port;
    };
    const Case cases[] = {
        {"5070", 5070}, {" 5070", 5070}, {"5070abc", 5070}, {"abc", 8200},  {"", 8200},
        {"0", 8200},    {"65535", 65535}, {"65536", 8200},  {"65537", 1},   {"70000", 4464},
        {"-1", 65535},  {"131072", 8200},
    };
    for (const Case& c : cases) EXPECT_EQ(PortFromText(c.text, 8200), c.port) << c.text;
    EXPECT_EQ(PortFromText("x", 20000), 20000);
}

TEST(OpenFolder, AFolderIsAlwaysAnAbsolutePath) {
    EXPECT_EQ(platform::AbsoluteFolder("/srv/rec dings"), "/srv/rec dings");
    EXPECT_EQ(platform::AbsoluteFolder(""), "");
    // Texts that look like addresses stay folders below the working folder.
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(platform::AbsoluteFolder("https://example.com"), cwd + "/https://example.com");
    EXPECT_EQ(platform::AbsoluteFolder("rec"), cwd + "/rec");
}

}  // namespace
