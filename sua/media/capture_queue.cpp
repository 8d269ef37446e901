#include "sua/media/capture_queue.h"

#include <algorithm>

namespace sua::media {

CaptureQueue::CaptureQueue(unsigned frame_samples, Clock::duration frame_time)
    : frame_samples_(frame_samples),
      frame_time_(frame_time),
      frames_(kCapacity * frame_samples),
      taken_(frame_samples) {}

void CaptureQueue::push(const int16_t* frame, Clock::time_point arrived) {
    if (count_ == kCapacity) drop_oldest();
    const unsigned index = slot(count_);
    std::copy_n(frame, frame_samples_, &frames_[index * frame_samples_]);
    arrived_[index] = arrived;
    ++count_;
    ++pushes_;
}

bool CaptureQueue::wait_for_next(Clock::time_point now) {
    if (count_ == 0) return true;
    const bool late = now - arrived_[slot(count_ - 1)] >= frame_time_ / 2;
    late_in_a_row_ = late ? late_in_a_row_ + 1 : 0;
    return late_in_a_row_ >= kLateInARow;
}

void CaptureQueue::keep_newest() {
    while (count_ > 1) drop_oldest();
    late_in_a_row_ = 0;
}

const int16_t* CaptureQueue::take() {
    trim_standing_backlog();
    if (count_ == 0) return nullptr;
    std::copy_n(&frames_[first_ * frame_samples_], frame_samples_, taken_.data());
    drop_oldest();
    return taken_.data();
}

// Every take of the window found more than the frame it took: that surplus only adds delay.
void CaptureQueue::trim_standing_backlog() {
    fewest_in_window_ = std::min(fewest_in_window_, count_);
    if (++takes_in_window_ < kTrimWindow) return;
    while (fewest_in_window_ > 1) {
        drop_oldest();
        --fewest_in_window_;
    }
    takes_in_window_ = 0;
    fewest_in_window_ = kCapacity;
}

void CaptureQueue::drop_oldest() {
    first_ = slot(1);
    --count_;
}

}  // namespace sua::media
