// The phone on the headless kit with the engine on the null sound device, sound devices of the
// test's own in place of the machine's, and a steady tone into the speaker side on demand.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/audio/sound_device_access.h"
#include "tests/app/phone_fixture.h"

class FakeSoundDevices : public app::SoundDeviceAccess {
public:
    std::vector<sua::SndDevInfo> List() override { return devices; }
    app::SoundDevicePair Current() override { return in_use; }
    void Use(app::SoundDevicePair chosen) override {
        uses.push_back(chosen);
        in_use = chosen;
    }

    std::vector<sua::SndDevInfo> devices;
    app::SoundDevicePair in_use;
    std::vector<app::SoundDevicePair> uses;
};

class AudioPhoneTest : public PhoneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void Click(const char* name) { Notify(uikit::kNotifyClick, name); }
    std::string Text(const char* name) const { return Control(name)->GetText(); }
    bool Shown(const char* name) const { return Control(name)->IsOwnVisible(); }
    int ProgressValue(const char* name) const;
    // Moves a slider as the user would: the new value, then "valuechanged".
    void MoveSlider(const char* name, int value);
    // Row texts of a combo and its selected row.
    std::vector<std::string> ComboTexts(const char* name) const;
    int ComboSelection(const char* name) const;
    void SelectComboRow(const char* name, int row);
    // Answers the folder chooser with this folder (nullopt: cancelled).
    void AnswerFolderChooser(std::optional<std::string> folder);

    // Joins a port that sends a steady tone and connects it to the sound device's speaker side.
    void PlaySteadyTone();
    // The sound device's speaker level once a frame has been mixed with the gains as they are.
    unsigned SettledSpeakerLevel();

    FakeSoundDevices devices_;
    TempDir folder_;

private:
    class SteadyTone;
    SteadyTone* tone_ = nullptr;
    sua::ConfSlot tone_slot_ = -1;
};

// The phone with a default account on this machine, for calls with a second engine.
class CallingAudioPhoneTest : public AudioPhoneTest {
protected:
    // A call with a second engine takes longer to come up than the phone alone.
    static constexpr std::chrono::seconds kCallWait{8};

    void SetUp() override {
        AudioPhoneTest::SetUp();
        AddLocalDefaultAccount(folder_.path());
    }
    void TearDown() override {
        app::g_defaultAccount = -1;
        AudioPhoneTest::TearDown();
    }
};
