#include "sua/sip/dialog_message.h"

#include <osipparser2/osip_parser.h>

#include <random>

namespace sua::sip {
namespace {

std::string take_osip_string(char* text) {
    if (!text) return {};
    std::string copy(text);
    osip_free(text);
    return copy;
}

template <typename Header, typename Printer>
std::vector<std::string> print_list(const osip_list_t* list, Printer printer) {
    std::vector<std::string> values;
    for (int pos = 0; pos < osip_list_size(list); ++pos) {
        auto* header = static_cast<const Header*>(osip_list_get(list, pos));
        char* text = nullptr;
        if (header && printer(header, &text) == 0) values.push_back(take_osip_string(text));
    }
    return values;
}

}  // namespace

MessagePtr parse_message(const std::string& text) {
    osip_message_t* message = nullptr;
    if (osip_message_init(&message) != 0) return nullptr;
    MessagePtr owned(message);
    if (osip_message_parse(message, text.data(), text.size()) != 0) return nullptr;
    return owned;
}

std::string print_uri(const osip_uri_t* uri) {
    if (!uri) return {};
    char* text = nullptr;
    if (osip_uri_to_str(uri, &text) != 0) return {};
    return take_osip_string(text);
}

std::string print_name_addr(const osip_from_t* header) {
    if (!header || !header->url) return {};
    std::string printed;
    if (header->displayname && header->displayname[0] != '\0') {
        printed = header->displayname;
        printed += ' ';
    }
    return printed + "<" + print_uri(header->url) + ">";
}

std::string header_tag(const osip_from_t* header) {
    if (!header) return {};
    osip_generic_param_t* tag = nullptr;
    char tag_name[] = "tag";  // the library takes the name as a writable string
    osip_list_t* params = const_cast<osip_list_t*>(&header->gen_params);
    if (osip_generic_param_get_byname(params, tag_name, &tag) != 0 || !tag || !tag->gvalue) {
        return {};
    }
    return tag->gvalue;
}

std::string call_id_of(const osip_message_t& message) {
    char* text = nullptr;
    if (!message.call_id || osip_call_id_to_str(message.call_id, &text) != 0) return {};
    return take_osip_string(text);
}

long long cseq_of(const osip_message_t& message) {
    if (!message.cseq || !message.cseq->number) return -1;
    char* end = nullptr;
    const long long number = std::strtoll(message.cseq->number, &end, 10);
    if (end == message.cseq->number || *end != '\0' || number < 0) return -1;
    return number;
}

std::string cseq_method_of(const osip_message_t& message) {
    return message.cseq && message.cseq->method ? message.cseq->method : "";
}

std::string top_via_branch(const osip_message_t& message) {
    auto* via = static_cast<osip_via_t*>(osip_list_get(&message.vias, 0));
    if (!via) return {};
    osip_generic_param_t* branch = nullptr;
    if (osip_via_param_get_byname(via, const_cast<char*>("branch"), &branch) != 0 || !branch ||
        !branch->gvalue) {
        return {};
    }
    return branch->gvalue;
}

std::string top_via_sent_by(const osip_message_t& message) {
    auto* via = static_cast<osip_via_t*>(osip_list_get(&message.vias, 0));
    if (!via || !via->host) return {};
    return std::string(via->host) + ":" + (via->port ? via->port : "");
}

std::string contact_uri_of(const osip_message_t& message) {
    auto* contact = static_cast<osip_contact_t*>(osip_list_get(&message.contacts, 0));
    return contact ? print_uri(contact->url) : std::string();
}

std::string contact_text_of(const osip_message_t& message) {
    auto* contact = static_cast<osip_contact_t*>(osip_list_get(&message.contacts, 0));
    return print_name_addr(contact);
}

std::vector<std::string> record_routes_of(const osip_message_t& message) {
    return print_list<osip_record_route_t>(&message.record_routes, osip_record_route_to_str);
}

std::vector<std::string> vias_of(const osip_message_t& message) {
    return print_list<osip_via_t>(&message.vias, osip_via_to_str);
}

std::string sdp_body_of(const osip_message_t& message) {
    const osip_content_type_t* type = message.content_type;
    if (!type || !type->type || !type->subtype) return {};
    if (osip_strcasecmp(type->type, "application") != 0 ||
        osip_strcasecmp(type->subtype, "sdp") != 0) {
        return {};
    }
    auto* body = static_cast<osip_body_t*>(osip_list_get(&message.bodies, 0));
    if (!body || !body->body) return {};
    return std::string(body->body, body->length);
}

std::string random_token() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(generator()));
    return text;
}

std::string name_addr_of(const std::string& text) {
    osip_from_t* header = nullptr;
    if (osip_from_init(&header) != 0) return {};
    std::string printed;
    if (osip_from_parse(header, text.c_str()) == 0 && header->url && header->url->host) {
        printed = print_name_addr(header);
    }
    osip_from_free(header);
    return printed;
}

std::string uri_host(const std::string& text) {
    osip_uri_t* uri = nullptr;
    if (osip_uri_init(&uri) != 0) return {};
    std::string host;
    if (osip_uri_parse(uri, text.c_str()) == 0 && uri->host) host = uri->host;
    osip_uri_free(uri);
    return host;
}

std::string normalize_uri(const std::string& text) {
    std::string inner = text;
    const auto open = text.find('<');
    if (open != std::string::npos) {
        const auto close = text.find('>', open);
        if (close == std::string::npos) return {};
        inner = text.substr(open + 1, close - open - 1);
    }
    osip_uri_t* uri = nullptr;
    if (osip_uri_init(&uri) != 0) return {};
    std::string printed;
    if (osip_uri_parse(uri, inner.c_str()) == 0 && uri->host && uri->scheme) {
        printed = print_uri(uri);
    }
    osip_uri_free(uri);
    return printed;
}

}  // namespace sua::sip
