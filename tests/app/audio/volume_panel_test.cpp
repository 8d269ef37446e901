// The volume panel on the running phone: device lists, meters, sliders and the loop test.
#include <gtest/gtest.h>

#include "app/shell/right_panels.h"
#include "app/store/system_settings.h"
#include "tests/app/fake_sound_device.h"
#include "tests/app/audio/audio_phone_fixture.h"
#include "uikit/combo.h"

// Beside the type, where the test macros look for it.
namespace app {

bool operator==(const SoundDevicePair& a, const SoundDevicePair& b) {
    return a.capture == b.capture && a.playback == b.playback;
}

}  // namespace app

using namespace app;

namespace {

using Texts = std::vector<std::string>;
using VolumePanelTest = AudioPhoneTest;

TEST_F(VolumePanelTest, OpeningListsTheDevicesAndSelectsThoseInUse) {
    struct Case {
        SoundDevicePair in_use;
        std::vector<SoundDevicePair> uses;  // what the selections set, in order
        int microphone_row;
        int speaker_row;
        const char* microphone_name;
        const char* speaker_name;
    };
    const Case cases[] = {
        // Chosen devices are set twice: the microphone with the default speaker, then both.
        {{1, 2}, {{1, -1}, {1, 2}}, 1, 1, "USB Headset", "Speakers"},
        {{0, 1}, {{0, -1}, {0, 1}}, 0, 0, "Built-in Mic", "USB Headset"},
        // The engine's defaults select nothing and leave the devices alone.
        {{-1, -1}, {}, -1, -1, "saved mic", "saved speaker"},
    };
    for (const Case& c : cases) {
        devices_.devices = {Device("Built-in Mic", 2, 0), Device("USB Headset", 1, 2), Device("Speakers", 0, 2)};
        devices_.in_use = c.in_use;
        devices_.uses.clear();
        g_settings.microphone_dev = "saved mic";
        g_settings.speaker_dev = "saved speaker";
        Click("volume");
        EXPECT_EQ(ComboTexts("mic_list"), (Texts{"{f 3}Built-in Mic{/f}", "{f 3}USB Headset{/f}"}));
        EXPECT_EQ(ComboTexts("spk_list"), (Texts{"{f 3}USB Headset{/f}", "{f 3}Speakers{/f}"}));
        EXPECT_EQ(devices_.uses, c.uses) << c.in_use.capture;
        EXPECT_EQ(ComboSelection("mic_list"), c.microphone_row);
        EXPECT_EQ(ComboSelection("spk_list"), c.speaker_row);
        EXPECT_EQ(g_settings.microphone_dev, c.microphone_name);
        EXPECT_EQ(g_settings.speaker_dev, c.speaker_name);
        EXPECT_EQ(g_shownPanel, PANEL_VOLUME);
        EXPECT_TRUE(Shown("right_volume"));
        EXPECT_EQ(backend_->TimerPeriod(window_, 4), 300u);
    }
}

TEST_F(VolumePanelTest, ChoosingADeviceUsesItWithTheOtherListsChoiceAndKeepsItsName) {
    devices_.devices = {Device("Mic A", 1, 0), Device("Both", 1, 1), Device("Out B", 0, 1)};
    devices_.in_use = {-1, -1};
    Click("volume");
    SelectComboRow("spk_list", 1);
    EXPECT_EQ(devices_.uses, (std::vector<SoundDevicePair>{{-1, 2}}));
    EXPECT_EQ(g_settings.speaker_dev, "Out B");
    SelectComboRow("mic_list", 1);
    EXPECT_EQ(devices_.uses.back(), (SoundDevicePair{1, 2}));
    EXPECT_EQ(g_settings.microphone_dev, "Both");
    // A device that went away since the lists were filled keeps the saved name.
    devices_.devices.resize(1);
    SelectComboRow("spk_list", 0);
    EXPECT_EQ(devices_.uses.back(), (SoundDevicePair{1, 1}));
    EXPECT_EQ(g_settings.speaker_dev, "Out B");
}

TEST_F(VolumePanelTest, TheDropDownsShowTheNamesTheRowsDraw) {
    devices_.devices = {Device("Built-in Mic", 2, 0), Device("USB Headset", 1, 2), Device("Speakers", 0, 2)};
    Click("volume");
    Texts dropped;
    uikit::headless::Responder responder;
    responder.menu = [&](const uikit::headless::MenuCall& call) {
        dropped.clear();
        for (const uikit::MenuItem& item : call.menu.items) dropped.push_back(item.text);
        return call.menu.items.back().id;
    };
    backend_->SetResponder(responder);
    ASSERT_TRUE(static_cast<uikit::CComboUI*>(Control("mic_list"))->Activate());
    EXPECT_EQ(dropped, (Texts{"Built-in Mic", "USB Headset"}));
    EXPECT_EQ(Control("mic_list")->GetText(), "{f 3}USB Headset{/f}") << "the box draws the chosen row";
    ASSERT_TRUE(static_cast<uikit::CComboUI*>(Control("spk_list"))->Activate());
    EXPECT_EQ(dropped, (Texts{"USB Headset", "Speakers"}));
    EXPECT_EQ(devices_.uses.back(), (SoundDevicePair{1, 2}));
}

TEST_F(VolumePanelTest, MetersShowTheSoundDeviceLevelsAndSlidersSetItsGains) {
    Click("volume");
    PlaySteadyTone();
    const unsigned unity = SettledSpeakerLevel();
    backend_->AdvanceClock(300);
    EXPECT_EQ(ProgressValue("spk_detect"), static_cast<int>(std::min(unity, 100u)));
    EXPECT_EQ(ProgressValue("mic_detect"), 1);  // silence of the null device, at the meter's minimum

    MoveSlider("slider_spk", 1);
    EXPECT_EQ(g_settings.snd_tx_level, 1);
    const unsigned quiet = SettledSpeakerLevel();
    EXPECT_LT(quiet, unity);
    backend_->AdvanceClock(300);
    EXPECT_EQ(ProgressValue("spk_detect"), static_cast<int>(std::max(quiet, 1u)));

    MoveSlider("slider_spk", 100);
    EXPECT_EQ(g_settings.snd_tx_level, 100);
    EXPECT_GT(SettledSpeakerLevel(), unity);
    backend_->AdvanceClock(300);
    EXPECT_EQ(ProgressValue("spk_detect"), 100);

    // The microphone slider changes the capture side only.
    MoveSlider("slider_spk", 30);
    MoveSlider("slider_mic", 1);
    EXPECT_EQ(g_settings.snd_rx_level, 1);
    EXPECT_EQ(SettledSpeakerLevel(), unity);
}

TEST_F(VolumePanelTest, TheLoopTestButtonAlternatesAndReopeningThePanelEndsIt) {
    Click("volume");
    EXPECT_EQ(Text("hw_test"), "Test");
    Click("hw_test");
    EXPECT_TRUE(window_->m_hwTestRunning);
    EXPECT_EQ(Text("hw_test"), "Test Stop");
    Click("hw_test");
    EXPECT_FALSE(window_->m_hwTestRunning);
    EXPECT_EQ(Text("hw_test"), "HW Test");

    Click("hw_test");
    Click("volume");
    EXPECT_FALSE(window_->m_hwTestRunning);
    EXPECT_EQ(Text("hw_test"), "HW Test");
    Click("hw_test");
    EXPECT_EQ(Text("hw_test"), "Test Stop");
}

}  // namespace
