// The rules a parsed message must keep before the engine acts on it: the one SIP version
// the phone speaks, and numbers that fit their fields instead of wrapping.
#pragma once

#include <sys/time.h>  // osip2 uses timeval without including it
#include <osipparser2/osip_message.h>

#include <optional>
#include <string>
#include <vector>

namespace sua::sip {

struct MessageFault {
    int status;        // what a request breaking the rule is answered: 505 or 400
    std::string what;  // for the log
};

std::optional<MessageFault> find_fault(const osip_message_t& message);

// The option tags a request's Require headers ask for that the phone does not support: all of
// them, since it supports no extension. Empty when the request requires none.
std::vector<std::string> unsupported_extensions(const osip_message_t& request);

// A port as SIP writes it: decimal digits up to 65535. nullopt otherwise.
std::optional<unsigned> parse_port(const char* text);

}  // namespace sua::sip
