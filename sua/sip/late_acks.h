// ACKs of 2xx answers that reached a call after it ended: a re-INVITE's answer that the engine's
// own BYE crossed. The peer repeats such a 2xx until it hears the ACK, for up to 64 * T1, and
// the repetitions come with no transaction and no call left to answer them.
#pragma once

#include <string>
#include <utility>

#include "sua/sip/repeat_window.h"

namespace sua::sip {

class LateAcks {
public:
    using Clock = std::chrono::steady_clock;

    void remember(const std::string& call_id, long long cseq, std::string ack_text,
                  Clock::time_point now = Clock::now());
    // The ACK for a repeated 2xx of that dialog and CSeq; nullptr when none is kept.
    const std::string* find(const std::string& call_id, long long cseq, Clock::time_point now = Clock::now());

private:
    // By Call-ID and CSeq number.
    RepeatWindow<std::pair<std::string, long long>, std::string> acks_;
};

}  // namespace sua::sip
