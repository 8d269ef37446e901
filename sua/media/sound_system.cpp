#include "sua/media/sound_system.h"

#include <portaudio.h>

#include <optional>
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
// Never held across a call into the sound system.
std::mutex g_listing_mutex;
std::optional<SoundDeviceListing> g_listing;

SoundDeviceListing list_devices() {
    SoundDeviceListing listing;
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count && listing.devices.size() < MAX_SOUND_DEVICES; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        SndDevInfo entry;
        if (info) {
            entry.name = std::string(info->name ? info->name : "").substr(0, kMaxDeviceName);
            entry.input_count = static_cast<unsigned>(info->maxInputChannels);
            entry.output_count = static_cast<unsigned>(info->maxOutputChannels);
            entry.default_samples_per_sec = static_cast<unsigned>(info->defaultSampleRate);
        }
        listing.devices.push_back(entry);
    }
    listing.default_capture = Pa_GetDefaultInputDevice();
    listing.default_playback = Pa_GetDefaultOutputDevice();
    return listing;
}

bool start_locked() {
    if (g_started) return true;
    StderrSilencer quiet;
    g_started = Pa_Initialize() == paNoError;
    if (!g_started) return false;
    // The listing opened every device ALSA knows; none is open now.
    release_unused_sound_plugins();
    SoundDeviceListing listing = list_devices();
    std::lock_guard lock(g_listing_mutex);
    g_listing = std::move(listing);
    return true;
}

SoundDeviceListing cached_listing() {
    std::lock_guard lock(g_listing_mutex);
    return g_listing.value_or(SoundDeviceListing{});
}

bool listed() {
    std::lock_guard lock(g_listing_mutex);
    return g_listing.has_value();
}

}  // namespace

SoundSystemUse::SoundSystemUse(bool start) : lock_(g_system_mutex) { begin(start); }

SoundSystemUse::SoundSystemUse(std::try_to_lock_t) : lock_(g_system_mutex, std::try_to_lock) {
    if (lock_) begin(true);
}

void SoundSystemUse::begin(bool start) {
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

void SoundSystemUse::release_stream_left_behind() { --g_streams_left_behind; }

SoundDeviceListing list_sound_devices() {
    if (listed()) {
        SoundSystemUse system(std::try_to_lock);
        return cached_listing();
    }
    SoundSystemUse system;
    return cached_listing();
}

SoundDeviceListing last_sound_device_listing() {
    if (listed()) return cached_listing();
    return list_sound_devices();
}

}  // namespace sua::media
