#include "sua/media/sound_stream.h"

#include <portaudio.h>
#include <pthread.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "sua/thread_start.h"

namespace sua::media {
namespace {

// Captured frames waiting for the playback side: a few, so that the two devices' callbacks may
// take turns unevenly; beyond that the oldest goes, or the microphone would lag more and more.
constexpr unsigned kMaxQueuedFrames = 4;

PaStream* pa(void* stream) { return static_cast<PaStream*>(stream); }

// The sound library's threads are not ours to start: each is made ready at its first callback,
// and named so that it can be told apart from the library's other threads.
void prepare_callback_thread(const char* name) {
    thread_local bool named = false;
    ensure_signal_stack();
    if (named) return;
    pthread_setname_np(pthread_self(), name);
    named = true;
}

}  // namespace

// What the callbacks reach. A stream left behind keeps its link, cut off, since it may still
// call back after its device is gone.
struct SoundStream::Link {
    std::mutex mutex;
    FrameHandler on_frame;  // empty once cut off
    bool has_capture = false;
    bool has_playback = false;
    // The frames start with the first captured, as on a duplex stream: what is played before
    // would not be heard back by the microphone, nor its answer by the far end.
    bool captured = false;
    unsigned frame_samples = 0;
    std::vector<int16_t> queued;  // kMaxQueuedFrames frames, oldest at `first`
    unsigned first = 0;
    unsigned count = 0;
    std::vector<int16_t> taken;

    void queue(const int16_t* frame) {
        if (count == kMaxQueuedFrames) {
            first = (first + 1) % kMaxQueuedFrames;
            --count;
        }
        std::copy_n(frame, frame_samples, &queued[((first + count) % kMaxQueuedFrames) * frame_samples]);
        ++count;
    }
    const int16_t* take() {
        if (count == 0) return nullptr;
        std::copy_n(&queued[first * frame_samples], frame_samples, taken.data());
        first = (first + 1) % kMaxQueuedFrames;
        --count;
        return taken.data();
    }
};

namespace {

int capture_callback(const void* input, void*, unsigned long, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
                     void* user) {
    prepare_callback_thread(kCaptureThreadName);
    auto* link = static_cast<SoundStream::Link*>(user);
    std::lock_guard lock(link->mutex);
    if (!link->on_frame) return paAbort;
    const auto* frame = static_cast<const int16_t*>(input);
    link->captured = true;
    if (link->has_playback) {
        link->queue(frame);
    } else {
        link->on_frame(frame, nullptr);
    }
    return paContinue;
}

int playback_callback(const void*, void* output, unsigned long, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* user) {
    prepare_callback_thread(kPlaybackThreadName);
    auto* link = static_cast<SoundStream::Link*>(user);
    std::lock_guard lock(link->mutex);
    if (!link->on_frame) return paAbort;
    auto* frame = static_cast<int16_t*>(output);
    if (link->has_capture && !link->captured) {
        std::fill_n(frame, link->frame_samples, int16_t{0});
    } else {
        link->on_frame(link->take(), frame);
    }
    return paContinue;
}

PaStream* open_direction(int dev, bool input, unsigned clock_rate, unsigned frame_samples, SoundStream::Link* link) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(dev);
    if (!info) return nullptr;
    const PaStreamParameters parameters{dev, 1, paInt16,
                                        input ? info->defaultLowInputLatency : info->defaultLowOutputLatency, nullptr};
    PaStream* stream = nullptr;
    const PaError error = Pa_OpenStream(&stream, input ? &parameters : nullptr, input ? nullptr : &parameters,
                                        clock_rate, frame_samples, paClipOff,
                                        input ? capture_callback : playback_callback, link);
    return error == paNoError ? stream : nullptr;
}

bool running(void* stream) { return stream && Pa_IsStreamActive(pa(stream)) == 1; }

}  // namespace

std::unique_ptr<SoundStream> SoundStream::open(int capture_dev, int playback_dev, unsigned clock_rate,
                                               unsigned frame_samples, FrameHandler on_frame) {
    std::unique_ptr<SoundStream> stream(new SoundStream);
    stream->link_ = std::make_unique<Link>();
    Link& link = *stream->link_;
    link.on_frame = std::move(on_frame);
    link.has_capture = capture_dev >= 0;
    link.has_playback = playback_dev >= 0;
    link.frame_samples = frame_samples;
    link.queued.resize(kMaxQueuedFrames * frame_samples);
    link.taken.resize(frame_samples);
    if (!stream->start(capture_dev, playback_dev, clock_rate, frame_samples)) return nullptr;
    return stream;
}

bool SoundStream::start(int capture_dev, int playback_dev, unsigned clock_rate, unsigned frame_samples) {
    if (capture_dev >= 0 && !(capture_ = open_direction(capture_dev, true, clock_rate, frame_samples, link_.get())))
        return false;
    if (playback_dev >= 0 &&
        !(playback_ = open_direction(playback_dev, false, clock_rate, frame_samples, link_.get())))
        return false;
    for (void* stream : {capture_, playback_})
        if (stream && Pa_StartStream(pa(stream)) != paNoError) return false;
    return true;
}

SoundStream::~SoundStream() {
    for (void* stream : {capture_, playback_}) {
        if (!stream) continue;
        Pa_StopStream(pa(stream));
        Pa_CloseStream(pa(stream));
    }
}

bool SoundStream::active() const {
    return (!capture_ || running(capture_)) && (!playback_ || running(playback_));
}

bool SoundStream::ended() const { return !running(capture_) && !running(playback_); }

void SoundStream::cut_off() {
    std::lock_guard lock(link_->mutex);
    link_->on_frame = nullptr;
}

}  // namespace sua::media
