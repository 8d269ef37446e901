#include "sua/sip/dialog.h"

#include <algorithm>

#include "sua/sip/dialog_message.h"

namespace sua::sip {
namespace {

constexpr const char kBranchCookie[] = "z9hG4bK";
constexpr const char kAllow[] = "INVITE, ACK, BYE, CANCEL, OPTIONS";

std::string with_tag(const std::string& party, const std::string& tag) {
    return tag.empty() ? party : party + ";tag=" + tag;
}

void append_header(std::string& out, const char* name, const std::string& value) {
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
}

void append_body(std::string& out, const std::string& sdp) {
    if (!sdp.empty()) append_header(out, "Content-Type", "application/sdp");
    append_header(out, "Content-Length", std::to_string(sdp.size()));
    out += "\r\n";
    out += sdp;
}

}  // namespace

std::string new_via_branch() { return kBranchCookie + random_token(); }

std::string via_sent_by(const std::string& contact_uri) {
    std::string host_port = contact_uri;
    const auto at = host_port.find('@');
    if (at != std::string::npos) {
        host_port.erase(0, at + 1);
    } else if (host_port.rfind("sip:", 0) == 0) {
        host_port.erase(0, 4);
    }
    host_port = host_port.substr(0, host_port.find_first_of(";>?"));
    return "SIP/2.0/UDP " + host_port;
}

Dialog dialog_from_invite(const osip_message_t& invite, const std::string& local_contact) {
    Dialog dialog;
    dialog.call_id = call_id_of(invite);
    dialog.local_tag = random_token();
    dialog.remote_tag = header_tag(invite.from);
    dialog.local_party = print_name_addr(invite.to);
    dialog.remote_party = print_name_addr(invite.from);
    dialog.remote_target = contact_uri_of(invite);
    dialog.route_set = record_routes_of(invite);
    dialog.local_contact = local_contact;
    dialog.local_cseq = 1;
    dialog.remote_cseq = cseq_of(invite);
    return dialog;
}

void complete_from_response(Dialog& dialog, const osip_message_t& response) {
    dialog.remote_tag = header_tag(response.to);
    const std::string target = contact_uri_of(response);
    if (!target.empty()) dialog.remote_target = target;
    // The caller's route set is the Record-Route list in reverse.
    auto routes = record_routes_of(response);
    std::reverse(routes.begin(), routes.end());
    dialog.route_set = routes;
}

bool request_matches(const Dialog& dialog, const osip_message_t& request) {
    return call_id_of(request) == dialog.call_id && header_tag(request.to) == dialog.local_tag &&
           header_tag(request.from) == dialog.remote_tag;
}

std::string write_request(const Dialog& dialog, const RequestText& request) {
    const std::string branch = request.via_branch.empty() ? new_via_branch() : request.via_branch;
    std::string out = request.method + " " + request.request_uri + " SIP/2.0\r\n";
    append_header(out, "Via", via_sent_by(dialog.local_contact) + ";rport;branch=" + branch);
    append_header(out, "Max-Forwards", "70");
    for (const auto& route : dialog.route_set) append_header(out, "Route", route);
    append_header(out, "From", with_tag(dialog.local_party, dialog.local_tag));
    append_header(out, "To", with_tag(dialog.remote_party, dialog.remote_tag));
    append_header(out, "Call-ID", dialog.call_id);
    append_header(out, "CSeq", std::to_string(request.cseq) + " " + request.method);
    if (request.method == "INVITE") {
        append_header(out, "Contact", "<" + dialog.local_contact + ">");
        append_header(out, "Allow", kAllow);
    }
    append_body(out, request.sdp);
    return out;
}

std::string write_response(const osip_message_t& request, int code, const std::string& reason,
                           const std::string& to_tag, const std::string& contact,
                           const std::string& sdp) {
    std::string out = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    for (const auto& via : vias_of(request)) append_header(out, "Via", via);
    for (const auto& route : record_routes_of(request)) append_header(out, "Record-Route", route);
    char* from = nullptr;
    if (request.from && osip_from_to_str(request.from, &from) == 0) {
        append_header(out, "From", from);
        osip_free(from);
    }
    char* to = nullptr;
    if (request.to && osip_to_to_str(request.to, &to) == 0) {
        const bool tagged = !header_tag(request.to).empty();
        append_header(out, "To", tagged || to_tag.empty() ? std::string(to) : with_tag(to, to_tag));
        osip_free(to);
    }
    append_header(out, "Call-ID", call_id_of(request));
    append_header(out, "CSeq", std::to_string(cseq_of(request)) + " " + cseq_method_of(request));
    if (!contact.empty()) {
        append_header(out, "Contact", "<" + contact + ">");
        append_header(out, "Allow", kAllow);
    }
    append_body(out, sdp);
    return out;
}

}  // namespace sua::sip
