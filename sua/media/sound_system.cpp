#include "sua/media/sound_system.h"

#include <portaudio.h>

#include <string>

#include "sua/media/sound_plugins.h"
#include "sua/media/stderr_silencer.h"

namespace sua::media {
namespace {

constexpr unsigned kMaxDeviceName = 63;

std::mutex g_system_mutex;
bool g_started = false;
std::chrono::steady_clock::time_point g_last_use;
std::function<void()> g_start_listener;
// Streams a stalled sound server would not let close: terminating would wait on them for ever.
unsigned g_streams_left_behind = 0;

bool start_locked() {
    if (g_started) return true;
    StderrSilencer quiet;
    g_started = Pa_Initialize() == paNoError;
    // The listing opened every device ALSA knows; none is open now.
    if (g_started) release_unused_sound_plugins();
    return g_started;
}

}  // namespace

SoundSystemUse::SoundSystemUse(bool start) : lock_(g_system_mutex) {
    const bool was_started = g_started;
    started_ = start ? start_locked() : g_started;
    if (!started_) return;
    g_last_use = std::chrono::steady_clock::now();
    if (!was_started && g_start_listener) g_start_listener();
}

std::chrono::steady_clock::time_point sound_system_last_use() {
    std::lock_guard lock(g_system_mutex);
    return g_started && g_streams_left_behind == 0 ? g_last_use : std::chrono::steady_clock::time_point{};
}

void set_sound_system_start_listener(std::function<void()> listener) {
    std::lock_guard lock(g_system_mutex);
    g_start_listener = std::move(listener);
}

void sound_system_stop() {
    std::lock_guard lock(g_system_mutex);
    if (!g_started || g_streams_left_behind > 0) return;
    StderrSilencer quiet;
    Pa_Terminate();
    // What the streams loaded goes with them.
    release_unused_sound_plugins();
    g_started = false;
}

void SoundSystemUse::keep_for_stream_left_behind() { ++g_streams_left_behind; }

std::vector<SndDevInfo> list_sound_devices() {
    std::vector<SndDevInfo> devices;
    SoundSystemUse system;
    if (!system) return devices;
    int count = Pa_GetDeviceCount();
    for (int i = 0; i < count && devices.size() < MAX_SOUND_DEVICES; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info) continue;
        SndDevInfo entry;
        entry.name = std::string(info->name ? info->name : "").substr(0, kMaxDeviceName);
        entry.input_count = static_cast<unsigned>(info->maxInputChannels);
        entry.output_count = static_cast<unsigned>(info->maxOutputChannels);
        entry.default_samples_per_sec = static_cast<unsigned>(info->defaultSampleRate);
        devices.push_back(entry);
    }
    return devices;
}

}  // namespace sua::media
