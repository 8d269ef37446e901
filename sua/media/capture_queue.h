// Captured frames on their way from the capture stream's thread to the playback stream's, which
// drives the bridge. Two things would make the microphone lag behind a full-duplex stream: frames
// that stand in the queue for good (the capture side ran ahead once, at its start or after a
// hiccup, and both sides run at one rate since) and a frame that just missed a playback callback
// and waits a whole frame time for the next. The first is trimmed as a jitter buffer trims its
// backlog, by counting frames; the second, once it keeps happening, is told to the playback side,
// which then waits briefly for the frame about to come, as a full-duplex stream waits for its
// input, and lets the older ones go.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace sua::media {

class CaptureQueue {
public:
    using Clock = std::chrono::steady_clock;
    // Frames held at most: beyond that the oldest goes. Room for a server whose long periods
    // (200 ms) hand many frames over at once; a backlog that stands is trimmed all the same.
    static constexpr unsigned kCapacity = 16;
    // Takes over which a backlog must stand before it is trimmed: half a second of 20 ms frames,
    // so that captures coming in pairs are not mistaken for one.
    static constexpr unsigned kTrimWindow = 25;
    static constexpr unsigned kLateInARow = 5;

    CaptureQueue(unsigned frame_samples, Clock::duration frame_time);

    unsigned frame_samples() const { return frame_samples_; }
    Clock::duration frame_time() const { return frame_time_; }

    void push(const int16_t* frame, Clock::time_point arrived);
    // Frames pushed so far, so that a waiter can tell that one came.
    unsigned long pushes() const { return pushes_; }
    // Asked once a playback frame: whether to wait for the next capture. Yes with nothing queued,
    // as that costs nothing; and when the newest frame has stood half a frame time at each of
    // kLateInARow asks, since the next one is then nearer than the take after this one. A phase
    // that wanders (a sound server whose period is not the frame's) is left alone, as each
    // realignment costs a captured frame.
    bool wait_for_next(Clock::time_point now);
    // Lets all but the newest frame go.
    void keep_newest();
    // The oldest frame, valid until the next take; nullptr when none is queued.
    const int16_t* take();

private:
    void trim_standing_backlog();
    void drop_oldest();
    unsigned slot(unsigned index) const { return (first_ + index) % kCapacity; }

    unsigned frame_samples_;
    Clock::duration frame_time_;
    std::vector<int16_t> frames_;  // kCapacity frames, the oldest at first_
    Clock::time_point arrived_[kCapacity];
    unsigned first_ = 0;
    unsigned count_ = 0;
    unsigned long pushes_ = 0;
    unsigned late_in_a_row_ = 0;
    unsigned takes_in_window_ = 0;
    unsigned fewest_in_window_ = kCapacity;
    std::vector<int16_t> taken_;
};

}  // namespace sua::media
