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
    explicit operator bool() const { return started_; }
    // Counts a stream that a stalled sound server would not let close: the system stays up, as
    // ending it would wait on that stream for ever.
    void keep_for_stream_left_behind();

private:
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

// The first MAX_SOUND_DEVICES devices; a device's index is its id for opening.
std::vector<SndDevInfo> list_sound_devices();

}  // namespace sua::media
