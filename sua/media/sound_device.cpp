#include "sua/media/sound_device.h"

#include <portaudio.h>

#include <chrono>

#include "sua/log.h"
#include "sua/media/stderr_silencer.h"
#include "sua/thread_start.h"

namespace sua::media {
namespace {

constexpr char kLogSender[] = "sound_device";
constexpr unsigned kMaxDeviceName = 63;
// The null clock gives up catching up after this many late frames.
constexpr int kMaxLateFrames = 5;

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
    close();
    if (open_hardware(capture_dev, playback_dev)) return;
    log_write(4, kLogSender, "No sound device could be opened; the bridge runs on its own clock");
    open_null();
}

bool SoundDevice::open_hardware(int capture_dev, int playback_dev) {
    std::lock_guard lock(g_system_mutex);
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
    return true;
}

void SoundDevice::open_null() {
    close();
    clock_running_ = true;
    clock_ = start_thread([this] { run_null_clock(); });
}

void SoundDevice::close() {
    if (clock_running_.exchange(false)) {
        bridge_.wake_waiting_clock();
        clock_.join();
    }
    if (pa_stream_) {
        std::lock_guard lock(g_system_mutex);
        StderrSilencer quiet;
        Pa_StopStream(static_cast<PaStream*>(pa_stream_));
        Pa_CloseStream(static_cast<PaStream*>(pa_stream_));
        pa_stream_ = nullptr;
    }
    echo_.reset();
}

bool SoundDevice::uses_hardware() const { return pa_stream_ != nullptr; }

void SoundDevice::process(const int16_t* capture, int16_t* playback) {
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
