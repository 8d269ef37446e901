#include "sua/media/jitter_buffer.h"

#include <algorithm>

namespace sua::media {
namespace {

// Takes without underflow before the delay target shrinks by one frame.
constexpr unsigned kTakesBeforeShrink = 500;
// Concealment beyond this many missing frames in a row turns into silence.
constexpr unsigned kMaxConcealedFrames = 10;
// Late frames in a row beyond which the buffer follows the sender's new timeline.
constexpr unsigned kMaxLateInARow = 25;

}  // namespace

JitterBuffer::JitterBuffer(const Settings& settings)
    : settings_(settings), frames_(settings.capacity), target_delay_(settings.initial_delay) {}

bool JitterBuffer::put(int64_t sequence, const uint8_t* data, size_t len) {
    std::lock_guard lock(mutex_);
    if (len > FrameRing::kMaxFrameBytes) return false;
    int64_t window = settings_.capacity;
    bool late = has_floor() && sequence < floor_sequence();
    late_in_a_row_ = late ? late_in_a_row_ + 1 : 0;
    // Far behind, or late for long: the sender started over lower down.
    bool jumped_back = late && (sequence + window <= floor_sequence() || late_in_a_row_ > kMaxLateInARow);
    if (late && !jumped_back) return false;
    if (frames_.contains(sequence)) return false;
    bool far_ahead = !frames_.empty() && sequence >= frames_.oldest() + window;
    bool far_behind = !frames_.empty() && sequence + window <= frames_.newest();
    if (jumped_back || far_ahead || far_behind || (ever_played_ && sequence >= next_sequence_ + window)) {
        // The sender jumped (new source or clock): start over from this frame.
        restart();
    }
    if (!has_first_) {
        has_first_ = true;
        first_sequence_ = sequence;
    }
    frames_.insert(sequence, data, len);
    return true;
}

JitterBuffer::Result JitterBuffer::get(std::vector<uint8_t>* frame) {
    std::lock_guard lock(mutex_);
    if (!playing_) {
        if (frames_.size() < target_delay_) {
            if (ever_played_ && missing_in_a_row_ < kMaxConcealedFrames) {
                ++missing_in_a_row_;
                return Result::Missing;
            }
            return Result::Empty;
        }
        start_playing();
    }
    if (frames_.empty()) {
        // Underflow: wait for a deeper buffer before playing on.
        playing_ = false;
        target_delay_ = std::min(target_delay_ + 1, settings_.max_delay);
        steady_takes_ = 0;
        ++missing_in_a_row_;
        return Result::Missing;
    }
    if (frames_.oldest() != next_sequence_) {
        ++next_sequence_;
        ++missing_in_a_row_;
        return Result::Missing;
    }
    frames_.take_oldest(frame);
    ++next_sequence_;
    missing_in_a_row_ = 0;
    adapt_after_take();
    return Result::Frame;
}

void JitterBuffer::start_playing() {
    playing_ = true;
    int64_t oldest = frames_.oldest();
    next_sequence_ = ever_played_ ? std::max(next_sequence_, oldest) : oldest;
    ever_played_ = true;
}

void JitterBuffer::adapt_after_take() {
    if (++steady_takes_ >= kTakesBeforeShrink) {
        steady_takes_ = 0;
        target_delay_ = std::max(target_delay_ - 1, settings_.min_delay);
    }
    // Far more buffered than the target: drop the oldest frame to catch up.
    if (frames_.size() > target_delay_ + 2 && steady_takes_ % 50 == 0) {
        frames_.drop_oldest();
        next_sequence_ = frames_.oldest();
    }
}

void JitterBuffer::restart() {
    frames_.clear();
    playing_ = false;
    ever_played_ = false;
    has_first_ = false;
    missing_in_a_row_ = 0;
    late_in_a_row_ = 0;
}

unsigned JitterBuffer::delay() const {
    std::lock_guard lock(mutex_);
    return target_delay_;
}

size_t JitterBuffer::buffered() const {
    std::lock_guard lock(mutex_);
    return frames_.size();
}

void JitterBuffer::reset() {
    std::lock_guard lock(mutex_);
    restart();
    target_delay_ = settings_.initial_delay;
}

}  // namespace sua::media
