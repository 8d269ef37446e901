// What drives the bridge: a PortAudio duplex stream when a device opens, otherwise a null
// clock thread ticking every frame time, so calls, tones and recordings keep working. The
// null clock sleeps while the bridge holds no port but the device's. A device that goes away
// while open (unplugged, its sound server gone) hands the bridge to the null clock.
#pragma once

#include <atomic>
#include <condition_variable>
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
    struct InUse {
        int capture = -1;  // -1: no device of that direction is open
        int playback = -1;
    };

    SoundDevice(ConfBridge& bridge, unsigned ec_tail_ms);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // -1 picks the default device of a direction. When nothing opens the null clock runs.
    // Asking again for the devices that already run leaves their stream alone.
    void open(int capture_dev, int playback_dev);
    void open_null();
    void close();
    // The devices the bridge runs on, defaults resolved to the device they stand for.
    InUse in_use() const;

    struct StreamLink;
    // A stream's callback: false once the stream is cut off from its device.
    static bool call_back(StreamLink* link, const int16_t* capture, int16_t* playback);

private:
    // One frame time of the bridge, with echo cancellation around slot 0 (the device path).
    void process(const int16_t* capture, int16_t* playback);
    void leave_stream_behind();
    bool already_open(int capture_dev, int playback_dev) const;
    bool open_hardware(int capture_dev, int playback_dev);
    void close_stream();
    bool stream_active() const;
    void set_stalled(bool stalled);
    bool reopen_ended_stream();
    InUse open_devices() const;
    void start_null_clock();
    void stop_null_clock();
    void run_null_clock();
    void start_watch();
    void stop_watch();
    void watch_stream();

    ConfBridge& bridge_;
    unsigned ec_tail_ms_;
    std::unique_ptr<EchoCanceller> echo_;
    std::vector<int16_t> cleaned_;
    // Guards the stream and what is open against the watch thread's switch to the null clock.
    mutable std::mutex mutex_;
    void* pa_stream_ = nullptr;
    std::unique_ptr<StreamLink> link_;
    InUse open_;
    InUse asked_;  // as open() was asked, -1 for a default
    bool stalled_ = false;  // open, but no callback for seconds: the null clock stands in
    std::atomic<bool> clock_running_{false};
    std::thread clock_;
    std::mutex watch_mutex_;
    std::condition_variable watch_wake_;
    bool watching_ = false;
    std::thread watch_;
    std::atomic<unsigned> frames_{0};  // frame times the stream has called back for
};

}  // namespace sua::media
