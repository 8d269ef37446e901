#include "sua/media/sound_device.h"

#include <portaudio.h>

#include <algorithm>
#include <chrono>

#include "sua/log.h"
#include "sua/media/sound_plugins.h"
#include "sua/media/stderr_silencer.h"
#include "sua/thread_start.h"

namespace sua::media {
namespace {

constexpr char kLogSender[] = "sound_device";
constexpr unsigned kMaxDeviceName = 63;
// The null clock gives up catching up after this many late frames.
constexpr int kMaxLateFrames = 5;
// How often an open stream is checked for a device that went away: a stall takes seconds to
// tell anyway, and a rarer check keeps this thread asleep through a call.
constexpr std::chrono::milliseconds kWatchPeriod(1000);
// A stream that has not called back for this long has lost its device.
constexpr std::chrono::seconds kStallLimit(3);

std::mutex g_system_mutex;
bool g_system_started = false;

int device_or_default(int dev, PaDeviceIndex fallback) { return dev >= 0 ? dev : fallback; }

bool valid_device(int dev, bool input) {
    if (dev < 0 || dev >= Pa_GetDeviceCount() || dev >= static_cast<int>(MAX_SOUND_DEVICES)) return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(dev);
    return info && (input ? info->maxInputChannels : info->maxOutputChannels) > 0;
}

// Streams a stalled sound server would not let close: PortAudio stays up while any is left.
unsigned g_streams_left_behind = 0;

}  // namespace

// What a stream's callbacks reach. A stream left behind keeps its link, emptied, since it may
// still call back after its device is gone.
struct SoundDevice::StreamLink {
    std::mutex mutex;
    SoundDevice* device;
};

namespace {

int pa_callback(const void* input, void* output, unsigned long, const PaStreamCallbackTimeInfo*,
                PaStreamCallbackFlags, void* user) {
    ensure_signal_stack();  // the sound library's thread, not ours to start
    return SoundDevice::call_back(static_cast<SoundDevice::StreamLink*>(user), static_cast<const int16_t*>(input),
                                  static_cast<int16_t*>(output))
               ? paContinue
               : paAbort;
}

}  // namespace

void sound_system_start() {
    std::lock_guard lock(g_system_mutex);
    if (g_system_started) return;
    StderrSilencer quiet;
    g_system_started = Pa_Initialize() == paNoError;
    // The listing opened every device ALSA knows; none is open now.
    if (g_system_started) release_unused_sound_plugins();
}

void sound_system_stop() {
    std::lock_guard lock(g_system_mutex);
    if (!g_system_started) return;
    // Terminating would close the streams left behind, and wait on them for ever.
    if (g_streams_left_behind > 0) return;
    StderrSilencer quiet;
    Pa_Terminate();
    g_system_started = false;
}

std::vector<SndDevInfo> list_sound_devices() {
    std::lock_guard lock(g_system_mutex);
    std::vector<SndDevInfo> devices;
    if (!g_system_started) return devices;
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

SoundDevice::SoundDevice(ConfBridge& bridge, unsigned ec_tail_ms)
    : bridge_(bridge), ec_tail_ms_(ec_tail_ms), cleaned_(bridge.frame_samples()) {}

SoundDevice::~SoundDevice() { close(); }

void SoundDevice::open(int capture_dev, int playback_dev) {
    // Reopening the same devices would break the sound for a moment for nothing.
    if (already_open(capture_dev, playback_dev)) return;
    close();
    asked_ = {capture_dev, playback_dev};
    if (open_hardware(capture_dev, playback_dev)) {
        start_watch();
        return;
    }
    log_write(4, kLogSender, "No sound device could be opened; the bridge runs on its own clock");
    start_null_clock();
}

bool SoundDevice::already_open(int capture_dev, int playback_dev) const {
    std::lock_guard lock(mutex_);
    if (!pa_stream_) return false;
    std::lock_guard system(g_system_mutex);
    int capture = device_or_default(capture_dev, Pa_GetDefaultInputDevice());
    int playback = device_or_default(playback_dev, Pa_GetDefaultOutputDevice());
    if (!valid_device(capture, true)) capture = -1;
    if (!valid_device(playback, false)) playback = -1;
    return capture == open_.capture && playback == open_.playback && !stalled_ &&
           Pa_IsStreamActive(static_cast<PaStream*>(pa_stream_)) == 1;
}

bool SoundDevice::open_hardware(int capture_dev, int playback_dev) {
    std::lock_guard lock(mutex_);
    std::lock_guard system(g_system_mutex);
    if (!g_system_started) return false;
    StderrSilencer quiet;
    int capture = device_or_default(capture_dev, Pa_GetDefaultInputDevice());
    int playback = device_or_default(playback_dev, Pa_GetDefaultOutputDevice());
    bool has_capture = valid_device(capture, true);
    bool has_playback = valid_device(playback, false);
    if (!has_capture && !has_playback) return false;
    PaStreamParameters in{capture, 1, paInt16, 0, nullptr};
    PaStreamParameters out{playback, 1, paInt16, 0, nullptr};
    if (has_capture) in.suggestedLatency = Pa_GetDeviceInfo(capture)->defaultLowInputLatency;
    if (has_playback) out.suggestedLatency = Pa_GetDeviceInfo(playback)->defaultLowOutputLatency;
    if (ec_tail_ms_ > 0 && has_capture && has_playback)
        echo_ = std::make_unique<EchoCanceller>(bridge_.clock_rate(), bridge_.frame_samples(), ec_tail_ms_);
    auto link = std::make_unique<StreamLink>();
    link->device = this;
    PaStream* stream = nullptr;
    PaError error = Pa_OpenStream(&stream, has_capture ? &in : nullptr, has_playback ? &out : nullptr,
                                  bridge_.clock_rate(), bridge_.frame_samples(), paClipOff, pa_callback, link.get());
    if (error == paNoError && Pa_StartStream(stream) != paNoError) {
        Pa_CloseStream(stream);
        error = paInternalError;
    }
    if (error != paNoError) {
        echo_.reset();
        return false;
    }
    pa_stream_ = stream;
    link_ = std::move(link);
    open_ = {has_capture ? capture : -1, has_playback ? playback : -1};
    return true;
}

void SoundDevice::open_null() {
    close();
    start_null_clock();
}

void SoundDevice::close() {
    stop_watch();
    stop_null_clock();
    close_stream();
}

void SoundDevice::close_stream() {
    std::lock_guard lock(mutex_);
    if (pa_stream_) {
        std::lock_guard system(g_system_mutex);
        StderrSilencer quiet;
        if (stalled_) {
            leave_stream_behind();
        } else {
            Pa_StopStream(static_cast<PaStream*>(pa_stream_));
            Pa_CloseStream(static_cast<PaStream*>(pa_stream_));
            link_.reset();
        }
        pa_stream_ = nullptr;
    }
    stalled_ = false;
    open_ = {};
    echo_.reset();
}

// Closing waits for the stream's thread, and a server that died under a stream can leave that
// thread waiting on the server's own lock for ever: the phone would hang with it. The stream is
// left open, cut off from this device.
void SoundDevice::leave_stream_behind() {
    {
        std::lock_guard lock(link_->mutex);
        link_->device = nullptr;
    }
    static_cast<void>(link_.release());
    ++g_streams_left_behind;
    log_write(2, kLogSender, "The stalled sound stream is left open: its sound server may never let it close");
}

bool SoundDevice::call_back(StreamLink* link, const int16_t* capture, int16_t* playback) {
    std::lock_guard lock(link->mutex);
    if (!link->device) return false;
    link->device->process(capture, playback);
    return true;
}

SoundDevice::InUse SoundDevice::in_use() const {
    std::lock_guard lock(mutex_);
    return stalled_ ? InUse{} : open_;
}

void SoundDevice::start_watch() {
    std::lock_guard lock(watch_mutex_);
    watching_ = true;
    watch_ = start_thread([this] { watch_stream(); });
}

void SoundDevice::stop_watch() {
    {
        std::lock_guard lock(watch_mutex_);
        watching_ = false;
    }
    watch_wake_.notify_all();
    if (watch_.joinable()) watch_.join();
}

// A stream that ends by itself is opened again; a device that will not open leaves the bridge
// on the null clock until the user chooses a device in the volume panel. A stream that stays
// open but stops calling back (a busy machine, a server that lost its devices) is kept: the null
// clock stands in until it calls back again.
void SoundDevice::watch_stream() {
    std::unique_lock lock(watch_mutex_);
    unsigned last_frames = frames_.load();
    auto last_progress = std::chrono::steady_clock::now();
    while (!watch_wake_.wait_for(lock, kWatchPeriod, [this] { return !watching_; })) {
        const auto now = std::chrono::steady_clock::now();
        const unsigned frames = frames_.load();
        const bool calls_back = frames != last_frames;
        if (calls_back) {
            last_frames = frames;
            last_progress = now;
        }
        if (!stream_active()) {
            if (!reopen_ended_stream()) return;
            last_frames = frames_.load();
            last_progress = std::chrono::steady_clock::now();
            continue;
        }
        if (calls_back && clock_running_) {
            stop_null_clock();
            set_stalled(false);
            log_write(3, kLogSender, "The sound device calls back again; the bridge runs on it");
        } else if (!clock_running_ && now - last_progress >= kStallLimit) {
            const InUse stalled = open_devices();
            log_write(3, kLogSender,
                      "The sound device has not moved for seconds (capture %d, playback %d); the bridge goes on "
                      "on its own clock until it moves again",
                      stalled.capture, stalled.playback);
            set_stalled(true);
            start_null_clock();
        }
    }
}

// A stream can end by itself while its device stays (seen after an underrun on the sound
// server's ALSA plugin): it is opened again at once, and only a device that will not open is lost.
bool SoundDevice::reopen_ended_stream() {
    const InUse ended = open_devices();
    set_stalled(false);  // its thread has ended: closing waits for nothing
    close_stream();
    stop_null_clock();
    if (open_hardware(asked_.capture, asked_.playback)) {
        log_write(3, kLogSender, "The sound stream ended by itself and is open again");
        return true;
    }
    log_write(2, kLogSender,
              "The sound device stopped (capture %d, playback %d): it went away or its sound server ended; the "
              "bridge goes on on its own clock until a device is chosen again",
              ended.capture, ended.playback);
    start_null_clock();
    return false;
}

SoundDevice::InUse SoundDevice::open_devices() const {
    std::lock_guard lock(mutex_);
    return open_;
}

bool SoundDevice::stream_active() const {
    std::lock_guard lock(mutex_);
    std::lock_guard system(g_system_mutex);
    return pa_stream_ && Pa_IsStreamActive(static_cast<PaStream*>(pa_stream_)) == 1;
}

void SoundDevice::set_stalled(bool stalled) {
    std::lock_guard lock(mutex_);
    stalled_ = stalled;
}

void SoundDevice::start_null_clock() {
    clock_running_ = true;
    clock_ = start_thread([this] { run_null_clock(); });
}

void SoundDevice::stop_null_clock() {
    if (!clock_running_.exchange(false)) return;
    bridge_.wake_waiting_clock();
    clock_.join();
}

void SoundDevice::process(const int16_t* capture, int16_t* playback) {
    ++frames_;
    // A stalled stream that calls back again waits for the watch to hand the bridge back.
    if (clock_running_) {
        if (playback) std::fill_n(playback, bridge_.frame_samples(), 0);
        return;
    }
    if (capture && echo_) {
        echo_->capture(capture, cleaned_.data());
        capture = cleaned_.data();
    }
    bridge_.tick(capture, playback);
    if (playback && echo_) echo_->playback(playback);
}

void SoundDevice::run_null_clock() {
    using Clock = std::chrono::steady_clock;
    auto period = std::chrono::microseconds(1'000'000ull * bridge_.frame_samples() / bridge_.clock_rate());
    std::vector<int16_t> playback(bridge_.frame_samples());
    auto next = Clock::now();
    while (clock_running_) {
        bridge_.tick(nullptr, playback.data());
        // With no port to drive the clock sleeps; it starts afresh with the first one.
        if (bridge_.wait_for_ports([this] { return !clock_running_; })) {
            next = Clock::now();
            continue;
        }
        next += period;
        auto now = Clock::now();
        if (now - next > period * kMaxLateFrames) next = now;
        std::this_thread::sleep_until(next);
    }
}

}  // namespace sua::media
