// PortAudio's life in the process. Whatever needs it starts it; the sound device's keeper ends it
// once nothing has used it for a while, so an idle phone holds none of the sound server's
// libraries and threads.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "sua/sua.h"

namespace sua::media {

// Holds the sound system for one use: PortAudio's calls are made while it lives. Starting may
// fail (no sound library at all); then the use is false.
class SoundSystemUse {
public:
    // With start false a stopped system stays stopped (and the use is false).
    explicit SoundSystemUse(bool start = true);
    // Without waiting: false too while another thread holds the system.
    explicit SoundSystemUse(std::try_to_lock_t);
    explicit operator bool() const { return started_; }
    // Counts a stream that a stalled sound server would not let close: the system stays up, as
    // ending it would wait on that stream for ever.
    void keep_for_stream_left_behind();
    // That stream is closed at last.
    void release_stream_left_behind();

private:
    void begin(bool start);

    std::unique_lock<std::mutex> lock_;
    bool started_ = false;
};

// When the system was last started or used, while it is up and could be ended; the epoch
// otherwise (stopped, or kept up for a stream left behind).
std::chrono::steady_clock::time_point sound_system_last_use();
// Told (on the starting thread) when a use starts the system, so that someone ends it again.
void set_sound_system_start_listener(std::function<void()> listener);
// Ends the system unless a stream it would wait on for ever is still open.
void sound_system_stop();

// The first MAX_SOUND_DEVICES devices; a device's index is its id for opening. Taken when the
// system starts (PortAudio lists the devices only then), and kept after it ends.
struct SoundDeviceListing {
    std::vector<SndDevInfo> devices;
    int default_capture = -1;  // -1: none
    int default_playback = -1;
};

// The devices, starting the system to list them afresh unless another thread holds it (inside a
// call to a sound server that may not answer): then as last listed. Waits only for a first listing.
SoundDeviceListing list_sound_devices();
// As last listed, listing only when nothing was yet; for callers that must not reach the server.
SoundDeviceListing last_sound_device_listing();

}  // namespace sua::media
