// The state two user agents share for one call (RFC 3261 section 12), and the requests and
// responses written from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <osipparser2/osip_message.h>

namespace sua::sip {

struct Dialog {
    std::string call_id;
    std::string local_tag;
    std::string remote_tag;     // empty until the peer answers
    std::string local_party;    // name-addr of our side (From of our requests)
    std::string remote_party;   // name-addr of the peer (To of our requests)
    std::string remote_target;  // Request-URI of our in-dialog requests
    std::vector<std::string> route_set;  // Route headers of our requests, in order
    std::string local_contact;  // our Contact URI
    uint32_t local_cseq = 0;
    long long remote_cseq = -1;  // -1: the peer sent no request in this dialog yet
};

// A dialog as the callee sees it, from the INVITE that creates it.
Dialog dialog_from_invite(const osip_message_t& invite, const std::string& local_contact);
// The caller's dialog completed from a response that carries the peer's tag.
void complete_from_response(Dialog& dialog, const osip_message_t& response);
// True when the request's Call-ID and tags belong to this dialog.
bool request_matches(const Dialog& dialog, const osip_message_t& request);

struct RequestText {
    std::string method;
    std::string request_uri;
    std::string via_branch;   // a new branch when empty
    uint32_t cseq = 0;
    std::string sdp;          // body, empty for none
};

// Text of a request of the dialog. Via carries the host and port of the local contact
// and asks for rport; the transport may rewrite it.
std::string write_request(const Dialog& dialog, const RequestText& request);

// Text of a response to a request; to_tag is added to To when the request's To has none.
std::string write_response(const osip_message_t& request, int code, const std::string& reason,
                           const std::string& to_tag, const std::string& contact,
                           const std::string& sdp);

// A branch for the Via of a new transaction (RFC 3261 magic cookie first).
std::string new_via_branch();

// "SIP/2.0/UDP host:port" of a contact URI such as "sip:100@127.0.0.1:5070".
std::string via_sent_by(const std::string& contact_uri);

}  // namespace sua::sip
