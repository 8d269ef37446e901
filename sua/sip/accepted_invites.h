// INVITE server transactions that answered with a 2xx (RFC 6026, the "Accepted" state).
//
// osip2 ends such a transaction as soon as the 2xx is sent; the call layer repeats the 2xx
// until the ACK. A retransmission of the INVITE that arrives meanwhile belongs to the
// accepted transaction: it is absorbed here instead of starting a second call or a second
// re-INVITE.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <osipparser2/osip_message.h>

#include "sua/sip/sip_timers.h"

namespace sua::sip {

class AcceptedInvites {
public:
    using Clock = std::chrono::steady_clock;
    // Timer L: how long the transaction stays accepted.
    static constexpr auto kLifetime = std::chrono::milliseconds(kRepeatWindowMs);

    void accept(const osip_message_t& invite, Clock::time_point now = Clock::now());
    // True when the request is a retransmission of an INVITE accepted in the last 32 s.
    bool absorbs(const osip_message_t& request, Clock::time_point now = Clock::now());
    void clear() { accepted_.clear(); }

private:
    struct Key {
        std::string branch;
        std::string sent_by;
        std::string call_id;
        std::string cseq;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        Clock::time_point expires;
    };
    static Key key_of(const osip_message_t& invite);
    void forget_expired(Clock::time_point now);

    std::vector<Entry> accepted_;
};

}  // namespace sua::sip
