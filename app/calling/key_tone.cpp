#include "app/calling/key_tone.h"

#include "sua/sua.h"

namespace app {

namespace {
constexpr unsigned kToneClockRate = 8000;
constexpr unsigned kToneSamplesPerFrame = 64;
constexpr unsigned kToneBitsPerSample = 16;
constexpr short kToneOnMs = 100;
constexpr short kToneOffMs = 100;
}  // namespace

void PlayKeyTone(char key) {
    StopKeyTone();
    sua::MediaPort* port = nullptr;
    if (sua::tonegen_create(kToneClockRate, 1, kToneSamplesPerFrame, kToneBitsPerSample, 0, &port) !=
        sua::SUCCESS)
        return;
    g_keyTonePort = port;
    const sua::ToneDigit digit{key, kToneOnMs, kToneOffMs, 0};
    sua::tonegen_play_digits(port, &digit, 1, 0);
    sua::ConfSlot slot = -1;
    if (sua::conf_add_port(port, &slot) != sua::SUCCESS) return;
    g_keyToneSlot = slot;
    sua::conf_connect(slot, sua::SOUND_DEVICE_SLOT);
}

void StopKeyTone() {
    if (g_keyToneSlot != -1) {
        sua::conf_disconnect(g_keyToneSlot, sua::SOUND_DEVICE_SLOT);
        sua::conf_remove_port(g_keyToneSlot);
    }
    if (g_keyTonePort) {
        sua::tonegen_stop(g_keyTonePort);
        sua::port_destroy(g_keyTonePort);
        g_keyTonePort = nullptr;
    }
    g_keyToneSlot = -1;
}

void ReleaseFinishedKeyTone() {
    if (g_keyTonePort && !sua::tonegen_is_busy(g_keyTonePort)) StopKeyTone();
}

}  // namespace app
