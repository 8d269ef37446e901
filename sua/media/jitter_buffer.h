// Adaptive jitter buffer of coded frames keyed by frame sequence (timestamp / samples per
// frame). Frames of one packet, and redundant copies of earlier ones, may come in any order;
// duplicates and frames whose turn has passed are dropped. Play-out starts with the first
// frame put after a (re)start, so an older frame (such as the empty redundant block of a
// stream's first packet) is late even before play-out starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sua/media/frame_ring.h"

namespace sua::media {

class JitterBuffer {
public:
    struct Settings {
        unsigned initial_delay = 4;  // frames buffered before play-out starts
        unsigned min_delay = 2;
        unsigned max_delay = 30;
        unsigned capacity = 100;  // frames; a frame further ahead restarts the buffer
    };

    enum class Result {
        Frame,    // a frame was taken
        Missing,  // its turn, but lost: conceal
        Empty,    // not playing yet or nothing since long: silence
    };

    JitterBuffer() : JitterBuffer(Settings{}) {}
    explicit JitterBuffer(const Settings& settings);

    // False when the frame was discarded (duplicate, late or too large).
    bool put(int64_t sequence, const uint8_t* data, size_t len);
    Result get(std::vector<uint8_t>* frame);

    unsigned delay() const;
    size_t buffered() const;
    void reset();

private:
    // Frames below this sequence are late; false when nothing was put since the (re)start.
    bool has_floor() const { return ever_played_ || has_first_; }
    int64_t floor_sequence() const { return ever_played_ ? next_sequence_ : first_sequence_; }
    void start_playing();
    void adapt_after_take();
    void restart();

    Settings settings_;
    mutable std::mutex mutex_;
    FrameRing frames_;
    bool playing_ = false;
    bool ever_played_ = false;
    bool has_first_ = false;
    int64_t first_sequence_ = 0;  // the first frame put since the (re)start
    int64_t next_sequence_ = 0;
    unsigned target_delay_;
    unsigned steady_takes_ = 0;      // takes since the last underflow
    unsigned missing_in_a_row_ = 0;
    unsigned late_in_a_row_ = 0;
};

}  // namespace sua::media
