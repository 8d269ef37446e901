// Building the requests and responses the engine sends.
#pragma once

#include <osipparser2/osip_message.h>

#include <string>

namespace sua::sip {

struct RequestParams {
    std::string method;
    std::string request_uri;
    std::string from;      // name-addr or URI text
    std::string from_tag;
    std::string to;
    std::string to_tag;    // empty outside a dialog
    std::string call_id;
    unsigned cseq = 1;
    std::string contact;   // empty: no Contact header
    std::string via_host;  // our address as the peer sees it
    unsigned via_port = 0;
    std::string branch;    // empty: a fresh one
};

// Null when a URI or header text does not parse.
osip_message_t* build_request(const RequestParams& params);

// A response to request: Via, From, To, Call-ID and CSeq copied; a To tag added to
// responses above 100 that lack one (to_tag, or a fresh one when empty).
osip_message_t* build_response(const osip_message_t* request, int code,
                               const std::string& to_tag = "");

// Replaces the body; an empty body removes it.
void set_body(osip_message_t* message, const std::string& content_type, const std::string& body);

// Random tokens: "z9hG4bK..." branches, tags, Call-IDs.
std::string new_branch();
std::string new_tag();
std::string new_call_id();

}  // namespace sua::sip
