// INVITE server transactions that answered with a 2xx (RFC 6026, the "Accepted" state).
//
// osip2 ends such a transaction as soon as the 2xx is sent; the call layer repeats the 2xx
// until the ACK. A retransmission of the INVITE that arrives meanwhile belongs to the
// accepted transaction: it is absorbed here instead of starting a second call or a second
// re-INVITE.
#pragma once

#include <string>
#include <variant>

#include <osipparser2/osip_message.h>

#include "sua/sip/repeat_window.h"

namespace sua::sip {

class AcceptedInvites {
public:
    using Clock = std::chrono::steady_clock;

    void accept(const osip_message_t& invite, Clock::time_point now = Clock::now());
    // True when the request is a retransmission of an INVITE accepted in the last 32 s (timer L).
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
    static Key key_of(const osip_message_t& invite);

    RepeatWindow<Key, std::monostate> accepted_;
};

}  // namespace sua::sip
