#include "app/audio/sound_levels.h"

#include <cstdint>

#include "app/audio/level_to_gain.h"
#include "app/skin_text.h"
#include "app/store/system_settings.h"
#include "sua/sua.h"
#include "uikit/progress.h"

namespace {

constexpr sua::ConfSlot kSoundDeviceSlot = 0;

void SetMeter(const char* name, unsigned level) {
    if (auto* meter = dynamic_cast<uikit::CProgressUI*>(FindControl(name))) {
        meter->SetValue(static_cast<int>(level));
    }
}

}  // namespace

void OnLevelMeterTick() {
    unsigned to_speaker = 0;
    unsigned from_microphone = 0;
    sua::conf_get_signal_level(kSoundDeviceSlot, &to_speaker, &from_microphone);
    SetMeter("mic_detect", from_microphone);
    SetMeter("spk_detect", to_speaker);
}

void OnMicrophoneSliderChanged(int step) {
    const auto kept = static_cast<uint8_t>(step);
    sua::conf_adjust_rx_level(kSoundDeviceSlot, LevelToGain(kept));
    g_settings.snd_rx_level = kept;
}

void OnSpeakerSliderChanged(int step) {
    const auto kept = static_cast<uint8_t>(step);
    sua::conf_adjust_tx_level(kSoundDeviceSlot, LevelToGain(kept));
    g_settings.snd_tx_level = kept;
}
