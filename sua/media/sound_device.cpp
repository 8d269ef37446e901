#include "sua/media/sound_device.h"

#include <portaudio.h>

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

int pa_callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                PaStreamCallbackFlags, void* user) {
    ensure_signal_stack();  // the sound library's thread, not ours to start
    auto* device = static_cast<SoundDevice*>(user);
    (void)frames;
    device->process(static_cast<const int16_t*>(input), static_cast<int16_t*>(output));
    return paContinue;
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
    return capture == open_.capture && playback == open_.playback &&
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
    PaStream* stream = nullptr;
    PaError error = Pa_OpenStream(&stream, has_capture ? &in : nullptr, has_playback ? &out : nullptr,
                                  bridge_.clock_rate(), bridge_.frame_samples(), paClipOff, pa_callback, this);
    if (error == paNoError && Pa_StartStream(stream) != paNoError) {
        Pa_CloseStream(stream);
        error = paInternalError;
    }
    if (error != paNoError) {
        echo_.reset();
        return false;
    }
    pa_stream_ = stream;
    open_ = {has_capture ? capture : -1, has_playback ? playback : -1};
    return true;
}

void SoundDevice::open_null() {
    close();
    start_null_clock();
}

void SoundDevice::close() {
    stop_watch();
    if (clock_running_.exchange(false)) {
        bridge_.wake_waiting_clock();
        clock_.join();
    }
    close_stream(false);
}

void SoundDevice::close_stream(bool abort) {
    std::lock_guard lock(mutex_);
    if (pa_stream_) {
        std::lock_guard system(g_system_mutex);
        StderrSilencer quiet;
        auto* stream = static_cast<PaStream*>(pa_stream_);
        if (abort) {
            Pa_AbortStream(stream);
        } else {
            Pa_StopStream(stream);
        }
        Pa_CloseStream(stream);
        pa_stream_ = nullptr;
    }
    open_ = {};
    echo_.reset();
}

bool SoundDevice::uses_hardware() const {
    std::lock_guard lock(mutex_);
    return pa_stream_ != nullptr;
}

SoundDevice::InUse SoundDevice::in_use() const {
    std::lock_guard lock(mutex_);
    return open_;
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

// PortAudio ends the stream of a device that failed; a stream whose server lost its devices may
// instead stay open and never call back. Either way the null clock takes over, so the calls on
// the bridge go on. The stream is not opened again here: opening a device whose server just
// ended can block for long, and the user chooses the device again in the volume panel.
void SoundDevice::watch_stream() {
    std::unique_lock lock(watch_mutex_);
    unsigned last_frames = frames_.load();
    auto last_progress = std::chrono::steady_clock::now();
    while (!watch_wake_.wait_for(lock, kWatchPeriod, [this] { return !watching_; })) {
        const auto now = std::chrono::steady_clock::now();
        if (const unsigned frames = frames_.load(); frames != last_frames) {
            last_frames = frames;
            last_progress = now;
        }
        InUse lost;
        bool stalled = false;
        {
            std::lock_guard stream_lock(mutex_);
            std::lock_guard system(g_system_mutex);
            stalled = Pa_IsStreamActive(static_cast<PaStream*>(pa_stream_)) == 1;
            if (stalled && now - last_progress < kStallLimit) continue;
            lost = open_;
        }
        lock.unlock();
        log_write(2, kLogSender,
                  "The sound device stopped (capture %d, playback %d): it went away or its sound server ended; "
                  "the bridge goes on on its own clock until a device is chosen again",
                  lost.capture, lost.playback);
        // A stream that ended by itself is still tidying up in its thread: waiting for that is
        // safe, while cancelling it there could leave the sound library's lock taken.
        close_stream(stalled);
        start_null_clock();
        return;
    }
}

void SoundDevice::start_null_clock() {
    clock_running_ = true;
    clock_ = start_thread([this] { run_null_clock(); });
}

void SoundDevice::process(const int16_t* capture, int16_t* playback) {
    ++frames_;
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
