#include "sua/sip/accepted_invites.h"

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

void AcceptedInvites::accept(const osip_message_t& invite, Clock::time_point now) {
    accepted_.add(key_of(invite), {}, now);
}

bool AcceptedInvites::absorbs(const osip_message_t& request, Clock::time_point now) {
    if (!MSG_IS_INVITE(&request) || accepted_.empty()) return false;
    return accepted_.find(key_of(request), now) != nullptr;
}

}  // namespace sua::sip
