#include "sua/media/sound_stream.h"

#include <portaudio.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "sua/media/capture_queue.h"
#include "sua/media/period_frames.h"
#include "sua/thread_start.h"

namespace sua::media {
namespace {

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
    Link(FrameHandler handler, unsigned clock_rate, unsigned samples)
        : on_frame(std::move(handler)),
          captures(samples, std::chrono::microseconds(1'000'000ull * samples / clock_rate)),
          captured_frames(samples),
          playback_frames(samples) {}

    std::mutex mutex;
    std::condition_variable captured_one;
    FrameHandler on_frame;  // empty once cut off
    bool has_capture = false;
    bool has_playback = false;
    // The frames start with the first captured, as on a duplex stream: what is played before
    // would not be heard back by the microphone, nor its answer by the far end.
    bool captured = false;
    bool played = false;
    CaptureQueue captures;
    CapturedFrames captured_frames;
    PlaybackFrames playback_frames;
};

namespace {

using Clock = CaptureQueue::Clock;

int capture_callback(const void* input, void*, unsigned long samples, const PaStreamCallbackTimeInfo*,
                     PaStreamCallbackFlags, void* user) {
    prepare_callback_thread(kCaptureThreadName);
    auto* link = static_cast<SoundStream::Link*>(user);
    bool queued = false;
    {
        std::lock_guard lock(link->mutex);
        if (!link->on_frame) return paAbort;
        link->captured = true;
        link->captured_frames.add(static_cast<const int16_t*>(input), samples, [&](const int16_t* frame) {
            if (!link->has_playback) {
                link->on_frame(frame, nullptr);
                return;
            }
            link->captures.push(frame, Clock::now());
            queued = true;
        });
    }
    if (queued) link->captured_one.notify_one();
    return paContinue;
}

// How long the playback side may wait for a capture about to come: never more than three
// quarters of a frame, and never into the last half frame the speaker has queued.
Clock::duration capture_wait_limit(const SoundStream::Link& link, const PaStreamCallbackTimeInfo* time) {
    const auto queued = std::chrono::duration<double>(time->outputBufferDacTime - time->currentTime);
    const auto spare = std::chrono::duration_cast<Clock::duration>(queued) - link.captures.frame_time() / 2;
    return std::clamp(spare, Clock::duration::zero(), link.captures.frame_time() * 3 / 4);
}

// A capture that just missed this frame would wait a whole frame time for the next: the frame
// waits for it instead, as a full-duplex stream's would, while the speaker has sound queued.
void wait_for_capture_about_to_come(SoundStream::Link& link, std::unique_lock<std::mutex>& lock,
                                    const PaStreamCallbackTimeInfo* time) {
    const Clock::time_point now = Clock::now();
    if (!link.captures.wait_for_next(now)) return;
    const unsigned long pushes = link.captures.pushes();
    // What stood before the frame just come is a frame time behind it.
    if (link.captured_one.wait_until(lock, now + capture_wait_limit(link, time),
                                     [&] { return link.captures.pushes() != pushes || !link.on_frame; }))
        link.captures.keep_newest();
}

// One frame time of the bridge; false once the stream is cut off.
bool play_frame(SoundStream::Link& link, std::unique_lock<std::mutex>& lock, const PaStreamCallbackTimeInfo* time,
                int16_t* frame) {
    if (!link.on_frame) return false;
    if (!link.has_capture) {
        link.on_frame(nullptr, frame);
    } else if (!link.captured) {
        std::fill_n(frame, link.captures.frame_samples(), int16_t{0});
    } else {
        wait_for_capture_about_to_come(link, lock, time);
        if (!link.on_frame) return false;
        link.on_frame(link.captures.take(), frame);
    }
    return true;
}

int playback_callback(const void*, void* output, unsigned long samples, const PaStreamCallbackTimeInfo* time,
                      PaStreamCallbackFlags, void* user) {
    prepare_callback_thread(kPlaybackThreadName);
    auto* link = static_cast<SoundStream::Link*>(user);
    std::unique_lock lock(link->mutex);
    if (!link->on_frame) return paAbort;
    link->played = true;
    const bool going_on = link->playback_frames.fill(
        static_cast<int16_t*>(output), samples, [&](int16_t* frame) { return play_frame(*link, lock, time, frame); });
    return going_on ? paContinue : paAbort;
}

PaStream* open_direction(int dev, bool input, unsigned clock_rate, unsigned long frames_per_buffer,
                         SoundStream::Link* link) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(dev);
    if (!info) return nullptr;
    const PaStreamParameters parameters{dev, 1, paInt16,
                                        input ? info->defaultLowInputLatency : info->defaultLowOutputLatency, nullptr};
    PaStream* stream = nullptr;
    const PaError error =
        Pa_OpenStream(&stream, input ? &parameters : nullptr, input ? nullptr : &parameters, clock_rate,
                      frames_per_buffer, paClipOff, input ? capture_callback : playback_callback, link);
    return error == paNoError ? stream : nullptr;
}

// Stopping waits for the direction's next callback; one that never called back may wait for a
// period its server never gives (a whole frame of playback at small periods), so it is aborted.
void close_direction(void* stream, bool called_back) {
    if (!stream) return;
    if (called_back) {
        Pa_StopStream(pa(stream));
    } else {
        Pa_AbortStream(pa(stream));
    }
    Pa_CloseStream(pa(stream));
}

bool running(void* stream) { return stream && Pa_IsStreamActive(pa(stream)) == 1; }

}  // namespace

std::unique_ptr<SoundStream> SoundStream::open(int capture_dev, int playback_dev, unsigned clock_rate,
                                               unsigned frame_samples, Periods periods, FrameHandler on_frame) {
    std::unique_ptr<SoundStream> stream(new SoundStream);
    stream->link_ = std::make_unique<Link>(std::move(on_frame), clock_rate, frame_samples);
    stream->link_->has_capture = capture_dev >= 0;
    stream->link_->has_playback = playback_dev >= 0;
    if (!stream->start(capture_dev, playback_dev, clock_rate, frame_samples, periods)) return nullptr;
    return stream;
}

bool SoundStream::start(int capture_dev, int playback_dev, unsigned clock_rate, unsigned frame_samples,
                        Periods periods) {
    const unsigned long frames_per_buffer = periods == Periods::kFrame ? frame_samples : paFramesPerBufferUnspecified;
    if (capture_dev >= 0 && !(capture_ = open_direction(capture_dev, true, clock_rate, frames_per_buffer, link_.get())))
        return false;
    if (playback_dev >= 0 &&
        !(playback_ = open_direction(playback_dev, false, clock_rate, frames_per_buffer, link_.get())))
        return false;
    for (void* stream : {capture_, playback_})
        if (stream && Pa_StartStream(pa(stream)) != paNoError) return false;
    return true;
}

SoundStream::~SoundStream() {
    bool captured = false;
    bool played = false;
    {
        std::lock_guard lock(link_->mutex);
        captured = link_->captured;
        played = link_->played;
    }
    close_direction(capture_, captured);
    close_direction(playback_, played);
}

bool SoundStream::active() const {
    return (!capture_ || running(capture_)) && (!playback_ || running(playback_));
}

bool SoundStream::ended() const { return !running(capture_) && !running(playback_); }

void SoundStream::cut_off() {
    {
        std::lock_guard lock(link_->mutex);
        link_->on_frame = nullptr;
    }
    link_->captured_one.notify_all();
}

bool SoundStream::captures_without_playing() const {
    std::lock_guard lock(link_->mutex);
    return link_->captured && !link_->played;
}

}  // namespace sua::media
