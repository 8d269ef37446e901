// The engine's sound devices as the volume panel sees them. The engine stands behind it; tests
// put devices of their own in its place, since a test machine may have no sound card.
#pragma once

#include <vector>

#include "app/audio/saved_sound_devices.h"
#include "sua/sua.h"

namespace app {

class SoundDeviceAccess {
public:
    virtual ~SoundDeviceAccess() = default;
    // At most MAX_SOUND_DEVICES; a device's index is its id.
    virtual std::vector<sua::SndDevInfo> List() = 0;
    // The devices in use; -1 for a direction with no device open.
    virtual SoundDevicePair Current() = 0;
    virtual void Use(SoundDevicePair devices) = 0;
};

// g_services.sound_devices, or the engine's when that is not set.
SoundDeviceAccess& SoundDevices();

}  // namespace app
