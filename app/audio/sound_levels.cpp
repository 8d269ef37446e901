#include "app/audio/sound_levels.h"

#include <cstdint>

#include "app/audio/level_to_gain.h"
#include "app/screen.h"
#include "app/store/system_settings.h"
#include "sua/sua.h"
#include "uikit/progress.h"

namespace app {

namespace {

// Found once with the window's controls: the tick runs ten times a second in a call, and a
// search by name walks the whole tree.
struct LevelMeters {
    uikit::CProgressUI* microphone = nullptr;
    uikit::CProgressUI* speaker = nullptr;
};
LevelMeters g_levelMeters;

void SetMeter(uikit::CProgressUI* meter, unsigned level) {
    if (meter) meter->SetValue(static_cast<int>(level));
}

}  // namespace

void BindLevelMeters() {
    g_levelMeters.microphone = dynamic_cast<uikit::CProgressUI*>(FindControl("mic_detect"));
    g_levelMeters.speaker = dynamic_cast<uikit::CProgressUI*>(FindControl("spk_detect"));
}

void UnbindLevelMeters() { g_levelMeters = {}; }

void OnLevelMeterTick() {
    unsigned to_speaker = 0;
    unsigned from_microphone = 0;
    sua::conf_get_signal_level(sua::SOUND_DEVICE_SLOT, &to_speaker, &from_microphone);
    SetMeter(g_levelMeters.microphone, from_microphone);
    SetMeter(g_levelMeters.speaker, to_speaker);
}

void OnMicrophoneSliderChanged(int step) {
    const auto kept = static_cast<uint8_t>(step);
    sua::conf_adjust_rx_level(sua::SOUND_DEVICE_SLOT, LevelToGain(kept));
    StoreMicrophoneLevel(kept);
}

void OnSpeakerSliderChanged(int step) {
    const auto kept = static_cast<uint8_t>(step);
    sua::conf_adjust_tx_level(sua::SOUND_DEVICE_SLOT, LevelToGain(kept));
    StoreSpeakerLevel(kept);
}

}  // namespace app
