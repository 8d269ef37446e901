// What the engine keeps to meet a peer's repetitions of a message: each entry lives for the
// window in which a peer may repeat (64 * T1) and is forgotten after it.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include "sua/sip/sip_timers.h"

namespace sua::sip {

template <typename Key, typename Value>
class RepeatWindow {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kLifetime = std::chrono::milliseconds(kRepeatWindowMs);

    void add(Key key, Value value, Clock::time_point now) {
        forget_expired(now);
        entries_.push_back({std::move(key), std::move(value), now + kLifetime});
    }
    // The value kept for the key; nullptr when none is kept.
    Value* find(const Key& key, Clock::time_point now) {
        forget_expired(now);
        const auto found =
            std::find_if(entries_.begin(), entries_.end(), [&key](const Entry& entry) { return entry.key == key; });
        return found == entries_.end() ? nullptr : &found->value;
    }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        Key key;
        Value value;
        Clock::time_point expires;
    };
    void forget_expired(Clock::time_point now) {
        std::erase_if(entries_, [now](const Entry& entry) { return entry.expires <= now; });
    }

    std::vector<Entry> entries_;
};

}  // namespace sua::sip
