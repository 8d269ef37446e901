#include "sua/sip/message_builder.h"

#include <osipparser2/osip_parser.h>

#include <mutex>
#include <random>

#include "sua/sua.h"

namespace sua::sip {
namespace {

std::string random_hex(size_t digits) {
    static std::mutex guard;
    static std::mt19937_64 generator{std::random_device{}()};
    static const char kHex[] = "0123456789abcdef";
    std::lock_guard<std::mutex> hold(guard);
    std::string text;
    for (size_t i = 0; i < digits; ++i) text += kHex[generator() & 15];
    return text;
}

bool set_status_line(osip_message_t* response, int code) {
    osip_message_set_version(response, osip_strdup("SIP/2.0"));
    osip_message_set_status_code(response, code);
    osip_message_set_reason_phrase(response, osip_strdup(status_text(code).c_str()));
    return true;
}

bool copy_dialog_headers(const osip_message_t* request, osip_message_t* response) {
    return osip_list_clone(&request->vias, &response->vias,
                           reinterpret_cast<int (*)(void*, void**)>(&osip_via_clone)) >= 0 &&
           osip_from_clone(request->from, &response->from) == OSIP_SUCCESS &&
           osip_to_clone(request->to, &response->to) == OSIP_SUCCESS &&
           osip_call_id_clone(request->call_id, &response->call_id) == OSIP_SUCCESS &&
           osip_cseq_clone(request->cseq, &response->cseq) == OSIP_SUCCESS;
}

}  // namespace

std::string new_branch() { return "z9hG4bK" + random_hex(24); }
std::string new_tag() { return random_hex(16); }
std::string new_call_id() { return random_hex(32); }

osip_message_t* build_request(const RequestParams& p) {
    osip_message_t* request = nullptr;
    if (osip_message_init(&request) != OSIP_SUCCESS) return nullptr;
    osip_message_set_method(request, osip_strdup(p.method.c_str()));
    osip_message_set_version(request, osip_strdup("SIP/2.0"));
    osip_uri_t* uri = nullptr;
    bool ok = osip_uri_init(&uri) == OSIP_SUCCESS && osip_uri_parse(uri, p.request_uri.c_str()) == OSIP_SUCCESS;
    osip_message_set_uri(request, uri);
    const std::string via = "SIP/2.0/UDP " + p.via_host + ":" + std::to_string(p.via_port) +
                            ";rport;branch=" + (p.branch.empty() ? new_branch() : p.branch);
    const std::string cseq = std::to_string(p.cseq) + " " + p.method;
    ok = ok && osip_message_set_via(request, via.c_str()) == OSIP_SUCCESS &&
         osip_message_set_max_forwards(request, "70") == OSIP_SUCCESS &&
         osip_message_set_from(request, p.from.c_str()) == OSIP_SUCCESS &&
         osip_message_set_to(request, p.to.c_str()) == OSIP_SUCCESS &&
         osip_message_set_call_id(request, p.call_id.c_str()) == OSIP_SUCCESS &&
         osip_message_set_cseq(request, cseq.c_str()) == OSIP_SUCCESS;
    if (ok && !p.from_tag.empty()) osip_from_set_tag(request->from, osip_strdup(p.from_tag.c_str()));
    if (ok && !p.to_tag.empty()) osip_to_set_tag(request->to, osip_strdup(p.to_tag.c_str()));
    if (ok && !p.contact.empty()) ok = osip_message_set_contact(request, p.contact.c_str()) == OSIP_SUCCESS;
    if (!ok) {
        osip_message_free(request);
        return nullptr;
    }
    return request;
}

osip_message_t* build_response(const osip_message_t* request, int code, const std::string& to_tag) {
    osip_message_t* response = nullptr;
    if (osip_message_init(&response) != OSIP_SUCCESS) return nullptr;
    set_status_line(response, code);
    if (!copy_dialog_headers(request, response)) {
        osip_message_free(response);
        return nullptr;
    }
    osip_generic_param_t* tag = nullptr;
    osip_generic_param_get_byname(&response->to->gen_params, const_cast<char*>("tag"), &tag);
    if (code > 100 && !tag)
        osip_to_set_tag(response->to, osip_strdup((to_tag.empty() ? new_tag() : to_tag).c_str()));
    return response;
}

void set_body(osip_message_t* message, const std::string& content_type, const std::string& body) {
    while (osip_list_size(&message->bodies) > 0) {
        auto* old = static_cast<osip_body_t*>(osip_list_get(&message->bodies, 0));
        osip_list_remove(&message->bodies, 0);
        osip_body_free(old);
    }
    osip_content_type_free(message->content_type);
    message->content_type = nullptr;
    osip_content_length_free(message->content_length);
    message->content_length = nullptr;
    if (!body.empty()) {
        osip_message_set_content_type(message, content_type.c_str());
        osip_message_set_body(message, body.data(), body.size());
    }
    osip_message_force_update(message);
}

}  // namespace sua::sip
