#include "app/audio/saved_sound_devices.h"

namespace app {

std::optional<SoundDevicePair> FindSavedSoundDevices(std::span<const sua::SndDevInfo> devices,
                                                     const std::string& microphone,
                                                     const std::string& speaker) {
    if (microphone.empty() || speaker.empty()) return std::nullopt;
    SoundDevicePair pair;
    for (size_t i = 0; i < devices.size() && (pair.capture < 0 || pair.playback < 0); ++i) {
        const sua::SndDevInfo& device = devices[i];
        if (pair.capture < 0 && device.input_count > 0 && device.name == microphone) {
            pair.capture = static_cast<int>(i);
        }
        if (pair.playback < 0 && device.output_count > 0 && device.name == speaker) {
            pair.playback = static_cast<int>(i);
        }
    }
    if (pair.capture < 0 || pair.playback < 0) return std::nullopt;
    return pair;
}

}  // namespace app
