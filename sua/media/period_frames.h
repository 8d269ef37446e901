// A sound server may call back with periods of any size (a few milliseconds, or sizes that do not
// divide a frame); the bridge works in whole frames. Captured periods are gathered into frames,
// and each playback period is served out of frames, a frame's rest kept for the next period.
// Both run inside the sound callbacks, so they take their frame handlers as templates: nothing
// is allocated there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sua::media {

class CapturedFrames {
public:
    explicit CapturedFrames(unsigned frame_samples) : frame_(frame_samples) {}

    // Adds one period's samples; `on_frame(const int16_t*)` gets each frame they complete.
    template <typename OnFrame>
    void add(const int16_t* samples, size_t count, OnFrame&& on_frame) {
        while (count > 0) {
            const size_t part = std::min(count, frame_.size() - filled_);
            std::copy_n(samples, part, frame_.data() + filled_);
            samples += part;
            count -= part;
            filled_ += part;
            if (filled_ == frame_.size()) {
                on_frame(static_cast<const int16_t*>(frame_.data()));
                filled_ = 0;
            }
        }
    }

private:
    std::vector<int16_t> frame_;
    size_t filled_ = 0;
};

class PlaybackFrames {
public:
    explicit PlaybackFrames(unsigned frame_samples) : frame_(frame_samples), served_(frame_samples) {}

    // Fills one period, taking a new frame from `next_frame(int16_t*)` whenever the last one is
    // used up. False, with the rest of the period silent, once `next_frame` has none to give.
    template <typename NextFrame>
    bool fill(int16_t* period, size_t count, NextFrame&& next_frame) {
        while (count > 0) {
            if (served_ == frame_.size()) {
                if (!next_frame(frame_.data())) {
                    std::fill_n(period, count, int16_t{0});
                    return false;
                }
                served_ = 0;
            }
            const size_t part = std::min(count, frame_.size() - served_);
            std::copy_n(frame_.data() + served_, part, period);
            period += part;
            count -= part;
            served_ += part;
        }
        return true;
    }

private:
    std::vector<int16_t> frame_;
    size_t served_;  // samples of frame_ already played
};

}  // namespace sua::media
