#include "tests/app/audio/audio_phone_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "app/phone_tables.h"
#include "uikit/combo.h"
#include "uikit/progress.h"

using namespace app;

class AudioPhoneTest::SteadyTone : public sua::MediaPort {
public:
    unsigned clock_rate() const override { return 16000; }
    unsigned channel_count() const override { return 1; }
    unsigned samples_per_frame() const override { return 320; }
    bool get_frame(int16_t* samples) override {
        for (unsigned i = 0; i < samples_per_frame(); ++i) samples[i] = (i / 8) % 2 ? 1000 : -1000;
        ++frames_;
        return true;
    }
    void put_frame(const int16_t*) override {}
    // The bridge asks once a frame time.
    unsigned frames() const { return frames_; }

private:
    std::atomic<unsigned> frames_{0};
};

void AudioPhoneTest::SetUp() {
    PhoneTest::SetUp();
    PrepareDatabaseOnFreePorts();
    ASSERT_NE(Start(), nullptr);
    ASSERT_EQ(sua::set_null_snd_dev(), sua::SUCCESS);
    g_services.sound_devices = &devices_;
}

void AudioPhoneTest::TearDown() {
    g_services.sound_devices = nullptr;
    if (tone_slot_ != -1) sua::conf_remove_port(tone_slot_);
    PhoneTest::TearDown();
    delete tone_;
}

int AudioPhoneTest::ProgressValue(const char* name) const {
    return static_cast<uikit::CProgressUI*>(Control(name))->GetValue();
}

void AudioPhoneTest::MoveSlider(const char* name, int value) {
    static_cast<uikit::CProgressUI*>(Control(name))->SetValue(value);
    Notify(uikit::kNotifyValueChanged, name);
}

std::vector<std::string> AudioPhoneTest::ComboTexts(const char* name) const {
    auto* combo = static_cast<uikit::CComboUI*>(Control(name));
    std::vector<std::string> texts;
    for (int i = 0; i < combo->GetCount(); ++i) texts.push_back(combo->GetItemAt(i)->GetText());
    return texts;
}

int AudioPhoneTest::ComboSelection(const char* name) const {
    return static_cast<uikit::CComboUI*>(Control(name))->GetCurSel();
}

void AudioPhoneTest::SelectComboRow(const char* name, int row) {
    static_cast<uikit::CComboUI*>(Control(name))->SelectItem(row);
}

void AudioPhoneTest::AnswerFolderChooser(std::optional<std::string> folder) {
    uikit::headless::Responder responder;
    responder.message_box = [](const uikit::headless::MessageBoxCall&) { return uikit::IDOK; };
    responder.folder = [folder](const uikit::headless::FolderCall&) { return folder; };
    backend_->SetResponder(responder);
}

void AudioPhoneTest::PlaySteadyTone() {
    tone_ = new SteadyTone;
    ASSERT_EQ(sua::conf_add_port(tone_, &tone_slot_), sua::SUCCESS);
    ASSERT_EQ(sua::conf_connect(tone_slot_, 0), sua::SUCCESS);
}

// A frame begun after the gains changed has been mixed once the tone was asked for two more: a
// busy machine may run no frame at all for a while, so the frames are counted, not waited for.
unsigned AudioPhoneTest::SettledSpeakerLevel() {
    const unsigned asked = tone_->frames();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (tone_->frames() < asked + 2) {
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << "the bridge mixed no frame";
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    unsigned level = 0;
    sua::conf_get_signal_level(0, &level, nullptr);
    return level;
}
