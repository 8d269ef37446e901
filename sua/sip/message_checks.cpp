#include "sua/sip/message_checks.h"

#include <osipparser2/osip_parser.h>
#include <strings.h>

#include <cstdint>
#include <cstring>

namespace sua::sip {
namespace {

constexpr uint64_t kCSeqLimit = uint64_t{1} << 31;  // RFC 3261 8.1.1.5
constexpr uint64_t kPortLimit = 65535;
constexpr size_t kMaxDigits = 10;

// Decimal digits only, at most 10 of them, below `limit`.
std::optional<uint64_t> parse_number(const char* text, uint64_t limit) {
    if (!text) return std::nullopt;
    const size_t length = std::strlen(text);
    if (length == 0 || length > kMaxDigits) return std::nullopt;
    uint64_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (value >= limit) return std::nullopt;
    return value;
}

bool via_ports_fit(const osip_message_t& message) {
    for (int index = 0; index < osip_list_size(&message.vias); ++index) {
        auto* via = static_cast<osip_via_t*>(osip_list_get(&message.vias, index));
        if (via->port && !parse_port(via->port)) return false;
        osip_generic_param_t* rport = nullptr;
        osip_via_param_get_byname(via, const_cast<char*>("rport"), &rport);
        if (rport && rport->gvalue && !parse_port(rport->gvalue)) return false;
    }
    return true;
}

// "100rel, timer" -> {"100rel", "timer"}
void append_option_tags(const char* value, std::vector<std::string>& tags) {
    std::string tag;
    for (const char* c = value; ; ++c) {
        if (*c == ',' || *c == '\0') {
            if (!tag.empty()) tags.push_back(tag);
            tag.clear();
            if (*c == '\0') return;
        } else if (*c != ' ' && *c != '\t') {
            tag += *c;
        }
    }
}

}  // namespace

std::vector<std::string> unsupported_extensions(const osip_message_t& request) {
    std::vector<std::string> tags;
    osip_header_t* header = nullptr;
    for (int at = osip_message_header_get_byname(&request, "require", 0, &header); at >= 0;
         at = osip_message_header_get_byname(&request, "require", at + 1, &header)) {
        if (header && header->hvalue) append_option_tags(header->hvalue, tags);
    }
    return tags;
}

std::optional<unsigned> parse_port(const char* text) {
    const auto value = parse_number(text, kPortLimit + 1);
    if (!value) return std::nullopt;
    return static_cast<unsigned>(*value);
}

std::optional<MessageFault> find_fault(const osip_message_t& message) {
    if (!message.sip_version || strcasecmp(message.sip_version, "SIP/2.0") != 0)
        return MessageFault{505, "SIP version"};
    if (!parse_number(message.cseq->number, kCSeqLimit)) return MessageFault{400, "CSeq number"};
    if (message.content_length && !parse_number(message.content_length->value, UINT64_MAX))
        return MessageFault{400, "Content-Length"};
    if (!via_ports_fit(message)) return MessageFault{400, "Via port"};
    return std::nullopt;
}

}  // namespace sua::sip
