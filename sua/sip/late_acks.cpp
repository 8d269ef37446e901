#include "sua/sip/late_acks.h"

namespace sua::sip {

void LateAcks::remember(const std::string& call_id, long long cseq, std::string ack_text, Clock::time_point now) {
    if (find(call_id, cseq, now)) return;
    acks_.add({call_id, cseq}, std::move(ack_text), now);
}

const std::string* LateAcks::find(const std::string& call_id, long long cseq, Clock::time_point now) {
    return acks_.find({call_id, cseq}, now);
}

}  // namespace sua::sip
