#include "sua/sip/late_acks.h"

#include <algorithm>

namespace sua::sip {

void LateAcks::forget_expired(Clock::time_point now) {
    std::erase_if(entries_, [now](const Entry& entry) { return entry.expires <= now; });
}

void LateAcks::remember(const std::string& call_id, long long cseq, std::string ack_text, Clock::time_point now) {
    if (find(call_id, cseq, now)) return;
    entries_.push_back({call_id, cseq, std::move(ack_text), now + kLifetime});
}

const std::string* LateAcks::find(const std::string& call_id, long long cseq, Clock::time_point now) {
    forget_expired(now);
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.cseq == cseq && entry.call_id == call_id;
    });
    return found == entries_.end() ? nullptr : &found->ack_text;
}

}  // namespace sua::sip
