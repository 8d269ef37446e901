/*
 * Stores coded frames in a power-of-two ring indexed by the low bits of their sequence, with a
 * fixed byte block per entry in one allocation. insert() records the frame and widens the
 * oldest/newest range. take_oldest() and drop_oldest() release the lowest sequence and then walk
 * forward to the next held one. Each entry keeps its sequence, so contains() can tell a frame from
 * another that maps to its index.
 */
#include "sua/media/frame_ring.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace sua::media {

// A power of two, so that the slot of a sequence (negative ones too) is its low bits.
FrameRing::FrameRing(unsigned capacity)
    : entries_(std::bit_ceil(std::max(capacity, 1u))), bytes_(new uint8_t[entries_.size() * kMaxFrameBytes]) {}

size_t FrameRing::index_of(int64_t sequence) const {
    // With 8 entries, sequence -1 maps to 7 and 9 maps to 1.
    return static_cast<size_t>(static_cast<uint64_t>(sequence) & (entries_.size() - 1));
}

bool FrameRing::contains(int64_t sequence) const {
    const Entry& entry = entries_[index_of(sequence)];
    return entry.held && entry.sequence == sequence;
}

void FrameRing::insert(int64_t sequence, const uint8_t* data, size_t len) {
    const size_t index = index_of(sequence);
    entries_[index] = {sequence, len, true};
    std::memcpy(bytes_of(index), data, len);
    // When the ring is empty, oldest_ and newest_ are stale and are simply replaced.
    oldest_ = count_ == 0 ? sequence : std::min(oldest_, sequence);
    newest_ = count_ == 0 ? sequence : std::max(newest_, sequence);
    ++count_;
}

void FrameRing::take_oldest(std::vector<uint8_t>* frame) {
    const size_t index = index_of(oldest_);
    const uint8_t* bytes = bytes_of(index);
    frame->assign(bytes, bytes + entries_[index].len);
    drop_oldest();
}

void FrameRing::drop_oldest() {
    entries_[index_of(oldest_)].held = false;
    // The walk stops at the next held sequence, which lies within the ring's span.
    if (--count_ == 0) return;
    do {
        ++oldest_;
    } while (!contains(oldest_));
}

void FrameRing::clear() {
    // oldest_ and newest_ are left as they are; they only mean something while frames are held.
    for (Entry& entry : entries_) entry.held = false;
    count_ = 0;
}

}  // namespace sua::media
