// Coded frames keyed by frame sequence in storage fixed at construction: a ring of at least
// `capacity` slots, each with room for the largest frame, so that buffering and taking
// frames never allocates. The sequences held at one time must lie within `capacity` of
// each other; the jitter buffer starts over before they would not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sua::media {

class FrameRing {
public:
    static constexpr size_t kMaxFrameBytes = 1280;

    explicit FrameRing(unsigned capacity);

    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    bool contains(int64_t sequence) const;
    // The lowest and highest sequence held; only when not empty.
    int64_t oldest() const { return oldest_; }
    int64_t newest() const { return newest_; }

    // The sequence must not be held yet and len must not exceed kMaxFrameBytes.
    void insert(int64_t sequence, const uint8_t* data, size_t len);
    // Copies the oldest frame into `frame` (reusing its storage) and lets it go.
    void take_oldest(std::vector<uint8_t>* frame);
    void drop_oldest();
    void clear();

private:
    struct Entry {
        int64_t sequence = 0;
        size_t len = 0;
        bool held = false;
    };
    size_t index_of(int64_t sequence) const;
    uint8_t* bytes_of(size_t index) const { return bytes_.get() + index * kMaxFrameBytes; }

    std::vector<Entry> entries_;
    std::unique_ptr<uint8_t[]> bytes_;
    size_t count_ = 0;
    int64_t oldest_ = 0;
    int64_t newest_ = 0;
};

}  // namespace sua::media
