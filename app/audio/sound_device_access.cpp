#include "app/audio/sound_device_access.h"

#include "app/phone_tables.h"

namespace app {

namespace {

class EngineSoundDevices : public SoundDeviceAccess {
public:
    std::vector<sua::SndDevInfo> List() override {
        std::vector<sua::SndDevInfo> devices(sua::MAX_SOUND_DEVICES);
        unsigned count = sua::MAX_SOUND_DEVICES;
        if (sua::enum_snd_devs(devices.data(), &count) != sua::SUCCESS) count = 0;
        devices.resize(count);
        return devices;
    }
    SoundDevicePair Current() override {
        SoundDevicePair devices;
        sua::get_snd_dev(&devices.capture, &devices.playback);
        return devices;
    }
    void Use(SoundDevicePair devices) override { sua::set_snd_dev(devices.capture, devices.playback); }
};

EngineSoundDevices g_engineSoundDevices;

}  // namespace

SoundDeviceAccess& SoundDevices() {
    return g_services.sound_devices ? *g_services.sound_devices : g_engineSoundDevices;
}

}  // namespace app
