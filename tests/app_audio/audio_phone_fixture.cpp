#include "tests/app_audio/audio_phone_fixture.h"
#include "app/phone_tables.h"

#include "app/phone_tables.h"
#include <chrono>
#include "app/phone_tables.h"
#include <thread>
#include "app/phone_tables.h"

#include "app/phone_tables.h"
#include "uikit/combo.h"
#include "app/phone_tables.h"
#include "uikit/progress.h"
#include "app/phone_tables.h"

using namespace app;

#include "app/phone_tables.h"
class AudioPhoneTest::SteadyTone : public sua::MediaPort {
#include "app/phone_tables.h"
public:
#include "app/phone_tables.h"
    unsigned clock_rate() const override { return 16000; }
#include "app/phone_tables.h"
    unsigned channel_count() const override { return 1; }
#include "app/phone_tables.h"
    unsigned samples_per_frame() const override { return 320; }
#include "app/phone_tables.h"
    bool get_frame(int16_t* samples) override {
#include "app/phone_tables.h"
        for (unsigned i = 0; i < samples_per_frame(); ++i) samples[i] = (i / 8) % 2 ? 1000 : -1000;
#include "app/phone_tables.h"
        return true;
#include "app/phone_tables.h"
    }
#include "app/phone_tables.h"
    void put_frame(const int16_t*) override {}
#include "app/phone_tables.h"
};
#include "app/phone_tables.h"

#include "app/phone_tables.h"
void AudioPhoneTest::SetUp() {
#include "app/phone_tables.h"
    PhoneTest::SetUp();
#include "app/phone_tables.h"
    PrepareDatabaseOnFreePorts();
#include "app/phone_tables.h"
    ASSERT_NE(Start(), nullptr);
#include "app/phone_tables.h"
    ASSERT_EQ(sua::set_null_snd_dev(), sua::SUCCESS);
#include "app/phone_tables.h"
    g_services.sound_devices = &devices_;
#include "app/phone_tables.h"
}
#include "app/phone_tables.h"

#include "app/phone_tables.h"
void AudioPhoneTest::TearDown() {
#include "app/phone_tables.h"
    g_services.sound_devices = nullptr;
#include "app/phone_tables.h"
    if (tone_slot_ != -1) sua::conf_remove_port(tone_slot_);
#include "app/phone_tables.h"
    PhoneTest::TearDown();
#include "app/phone_tables.h"
    delete tone_;
#include "app/phone_tables.h"
}
#include "app/phone_tables.h"

#include "app/phone_tables.h"
int AudioPhoneTest::ProgressValue(const char* name) const {
#include "app/phone_tables.h"
    return static_cast<uikit::CProgressUI*>(Control(name))->GetValue();
#include "app/phone_tables.h"
}
#include "app/phone_tables.h"

#include "app/phone_tables.h"
void AudioPhoneTest::MoveSlider(const char* name, int value) {
#include "app/phone_tables.h"
    static_cast<uikit::CProgressUI*>(Control(name))->SetValue(value);
#include "app/phone_tables.h"
    Notify(uikit::kNotifyValueChanged, name);
#include "app/phone_tables.h"
}
#include "app/phone_tables.h"

#include "app/phone_tables.h"
std::vector<std::string> AudioPhoneTest::ComboTexts(const char* name) const {
#include "app/phone_tables.h"
    auto* combo = static_cast<uikit::CComboUI*>(Control(name));
#include "app/phone_tables.h"
    std::vector<std::string> texts;
#include "app/phone_tables.h"
    for (int i = 0; i < combo->GetCount(); ++i) texts.push_back(combo->GetItemAt(i)->GetText());
#include "app/phone_tables.h"
    return texts;
#include "app/phone_tables.h"
}
#include "app/phone_tables.h"

#include "app/phone_tables.h"
int AudioPhoneTest::ComboSelection(const char* name) const {
#include "app/phone_tables.h"
    return static_cast<uikit::CComboUI*>(Control(name))->GetCurSel();
#include "app/phone_tables.h"
}
#include "app/phone_tables.h"

#include "app/phone_tables.h"
void AudioPhoneTest::SelectComboRow(const char* name, int row) {
#include "app/phone_tables.h"
    static_cast<uikit::CComboUI*>(Control(name))->SelectItem(row);
#include "app/phone_tables.h"
}
#include "app/phone_tables.h"

#include "app/phone_tables.h"
void AudioPhoneTest::AnswerFolderChooser(std::optional<std::string> folder) {
#include "app/phone_tables.h"
    uikit::headless::Responder responder;
#include "app/phone_tables.h"
    responder.message_box = [](const uikit::headless::MessageBoxCall&) { return uikit::IDOK; };
#include "app/phone_tables.h"
    responder.folder = [folder](const uikit::headless::FolderCall&) { return folder; };
#include "app/phone_tables.h"
    backend_->SetResponder(responder);
#include "app/phone_tables.h"
}
#include "app/phone_tables.h"

#include "app/phone_tables.h"
void AudioPhoneTest::PlaySteadyTone() {
#include "app/phone_tables.h"
    tone_ = new SteadyTone;
#include "app/phone_tables.h"
    ASSERT_EQ(sua::conf_add_port(tone_, &tone_slot_), sua::SUCCESS);
#include "app/phone_tables.h"
    ASSERT_EQ(sua::conf_connect(tone_slot_, 0), sua::SUCCESS);
#include "app/phone_tables.h"
}
#include "app/phone_tables.h"

#include "app/phone_tables.h"
unsigned AudioPhoneTest::SettledSpeakerLevel() {
#include "app/phone_tables.h"
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
#include "app/phone_tables.h"
    unsigned last = ~0u;
#include "app/phone_tables.h"
    while (std::chrono::steady_clock::now() < until) {
#include "app/phone_tables.h"
        // Longer than one frame of the bridge, so two equal readings span a new frame.
#include "app/phone_tables.h"
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
#include "app/phone_tables.h"
        unsigned level = 0;
#include "app/phone_tables.h"
        sua::conf_get_signal_level(0, &level, nullptr);
#include "app/phone_tables.h"
        if (level == last && level != 0) return level;
#include "app/phone_tables.h"
        last = level;
#include "app/phone_tables.h"
    }
#include "app/phone_tables.h"
    ADD_FAILURE() << "the speaker level did not settle";
#include "app/phone_tables.h"
    return 0;
#include "app/phone_tables.h"
}
#include "app/phone_tables.h"
