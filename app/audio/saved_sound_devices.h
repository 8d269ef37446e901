// The sound devices saved by name, found again among the engine's devices.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "sua/sua.h"

namespace app {

struct SoundDevicePair {
    int capture = -1;
    int playback = -1;
};

// The first device with inputs named exactly `microphone` and the first with outputs named
// exactly `speaker`; nullopt unless both are found. An empty name matches no device.
std::optional<SoundDevicePair> FindSavedSoundDevices(std::span<const sua::SndDevInfo> devices,
                                                     const std::string& microphone,
                                                     const std::string& speaker);

}  // namespace app
