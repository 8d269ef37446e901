// What drives the bridge: a PortAudio duplex stream when a device opens, otherwise a null
// clock thread ticking every frame time, so calls, tones and recordings keep working. The
// null clock sleeps while the bridge holds no port but the device's.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sua/media/conf_bridge.h"
#include "sua/media/echo_canceller.h"
#include "sua/sua.h"

namespace sua::media {

// PortAudio's life in the process (its chatter on standard error kept away).
void sound_system_start();
void sound_system_stop();
// The first MAX_SOUND_DEVICES devices; a device's index is its id for open().
std::vector<SndDevInfo> list_sound_devices();

class SoundDevice {
public:
    SoundDevice(ConfBridge& bridge, unsigned ec_tail_ms);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // -1 picks the default device of a direction. When nothing opens the null clock runs.
    void open(int capture_dev, int playback_dev);
    void open_null();
    void close();
    bool uses_hardware() const;

    // One frame time of the bridge, with echo cancellation around slot 0 (the device path).
    void process(const int16_t* capture, int16_t* playback);

private:
    bool open_hardware(int capture_dev, int playback_dev);
    void run_null_clock();

    ConfBridge& bridge_;
    unsigned ec_tail_ms_;
    std::unique_ptr<EchoCanceller> echo_;
    std::vector<int16_t> cleaned_;
    void* pa_stream_ = nullptr;
    std::atomic<bool> clock_running_{false};
    std::thread clock_;
};

}  // namespace sua::media
