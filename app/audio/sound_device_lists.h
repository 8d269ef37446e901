// The microphone and speaker choices of the volume panel: one combo row per device of each
// direction, each row carrying its device index as decimal text.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/audio/saved_sound_devices.h"
#include "sua/sua.h"

namespace app {

class CMainDlgWnd;

struct SoundDeviceRow {
    std::string text;  // window text with the kit's font markup
    int device = -1;
};

struct SoundDeviceRows {
    std::vector<SoundDeviceRow> microphones;
    std::vector<SoundDeviceRow> speakers;
    // Rows of the devices in use; -1 when no device of that direction is open.
    int microphone_selected = -1;
    int speaker_selected = -1;
};

// Longest device name a row shows, in bytes; the row's markup comes on top.
constexpr size_t kSoundDeviceRowNameMaxBytes = 42;

// The name, cut to whole characters, in the row's small font.
std::string SoundDeviceRowText(std::string_view device_name);
// A device with inputs gets a microphone row, one with outputs a speaker row, in list order.
SoundDeviceRows BuildSoundDeviceRows(std::span<const sua::SndDevInfo> devices, SoundDevicePair in_use);

// Refills mic_list and spk_list and selects the devices in use; each selection that changes a
// list runs OnSoundDeviceSelected through the kit's notification.
void FillSoundDeviceLists(CMainDlgWnd& window);
// Uses the devices selected in both lists and keeps their names for the next start.
void OnSoundDeviceSelected();

}  // namespace app
