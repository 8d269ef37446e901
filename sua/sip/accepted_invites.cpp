#include "sua/sip/accepted_invites.h"

#include <algorithm>
#include <cstring>

namespace sua::sip {
namespace {

std::string text_or_empty(const char* text) { return text ? text : ""; }

}  // namespace

AcceptedInvites::Key AcceptedInvites::key_of(const osip_message_t& invite) {
    Key key;
    auto* via = static_cast<osip_via_t*>(osip_list_get(&invite.vias, 0));
    if (via) {
        osip_generic_param_t* branch = nullptr;
        osip_via_param_get_byname(via, const_cast<char*>("branch"), &branch);
        if (branch) key.branch = text_or_empty(branch->gvalue);
        key.sent_by = text_or_empty(via->host) + ":" + text_or_empty(via->port);
    }
    if (invite.call_id) key.call_id = text_or_empty(invite.call_id->number);
    if (invite.cseq) key.cseq = text_or_empty(invite.cseq->number);
    return key;
}

void AcceptedInvites::forget_expired(Clock::time_point now) {
    std::erase_if(accepted_, [now](const Entry& entry) { return entry.expires <= now; });
}

void AcceptedInvites::accept(const osip_message_t& invite, Clock::time_point now) {
    forget_expired(now);
    accepted_.push_back({key_of(invite), now + kLifetime});
}

bool AcceptedInvites::absorbs(const osip_message_t& request, Clock::time_point now) {
    if (!MSG_IS_INVITE(&request) || accepted_.empty()) return false;
    forget_expired(now);
    const Key key = key_of(request);
    return std::any_of(accepted_.begin(), accepted_.end(),
                       [&key](const Entry& entry) { return entry.key == key; });
}

}  // namespace sua::sip
