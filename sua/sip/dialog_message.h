// Reading the parts of a parsed SIP message that dialogs and calls use, and turning the
// text the call layer writes into parsed messages.
#pragma once

#include <osipparser2/osip_message.h>

#include <memory>
#include <string>
#include <vector>

namespace sua::sip {

struct MessageDeleter {
    void operator()(osip_message_t* message) const { osip_message_free(message); }
};
using MessagePtr = std::unique_ptr<osip_message_t, MessageDeleter>;

// Parses message text; null when it is no SIP message.
MessagePtr parse_message(const std::string& text);

// "\"Name\" <sip:user@host>" of a From, To or Contact header, without its parameters; the
// same text for the same address whichever header it came from.
std::string print_name_addr(const osip_from_t* header);
std::string print_uri(const osip_uri_t* uri);
std::string header_tag(const osip_from_t* header);

std::string call_id_of(const osip_message_t& message);
// CSeq number, -1 when missing or not a number.
long long cseq_of(const osip_message_t& message);
std::string cseq_method_of(const osip_message_t& message);
std::string top_via_branch(const osip_message_t& message);
// "host:port" of the top Via as the sender wrote it ("host:" without a port).
std::string top_via_sent_by(const osip_message_t& message);
// URI of the first Contact, empty when none.
std::string contact_uri_of(const osip_message_t& message);
// The Contact header value as the peer gave it, printed; empty when none.
std::string contact_text_of(const osip_message_t& message);
// Record-Route values in message order.
std::vector<std::string> record_routes_of(const osip_message_t& message);
// Every Via header value, printed, top first.
std::vector<std::string> vias_of(const osip_message_t& message);
// The body when the message carries "application/sdp", else empty.
std::string sdp_body_of(const osip_message_t& message);

// Random token for tags, branches and Call-IDs.
std::string random_token();

// A party given as "sip:...", "<sip:...>" or "Name <sip:...>", printed as print_name_addr
// prints it; empty when it does not parse.
std::string name_addr_of(const std::string& text);

// Host part of a URI ("sip:100@127.0.0.1:5070" -> "127.0.0.1"); empty when it does not parse.
std::string uri_host(const std::string& uri);

// A URI given as "sip:..." or as a name-addr "<sip:...>"; empty when it does not parse.
std::string normalize_uri(const std::string& text);

}  // namespace sua::sip
