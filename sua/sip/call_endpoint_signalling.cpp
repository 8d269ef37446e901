#include "sua/sip/call_endpoint_signalling.h"

#include <cstdlib>

#include "sua/sip/accounts.h"

namespace sua::sip {
namespace {

constexpr unsigned kDefaultSipPort = 5060;

unsigned port_of(const char* text) {
    const int port = text ? std::atoi(text) : 0;
    return port > 0 && port <= 65535 ? static_cast<unsigned>(port) : kDefaultSipPort;
}

// A request outside transactions goes to the first Route, else to the Request-URI.
bool request_destination(const osip_message_t& request, std::string* host, unsigned* port) {
    const osip_uri_t* uri = request.req_uri;
    auto* route = static_cast<osip_route_t*>(osip_list_get(&request.routes, 0));
    if (route && route->url) uri = route->url;
    if (!uri || !uri->host) return false;
    *host = uri->host;
    *port = port_of(uri->port);
    return true;
}

// A response goes where the top Via says (RFC 3261 18.2.2 with RFC 3581).
bool response_destination(const osip_message_t& response, std::string* host, unsigned* port) {
    auto* via = static_cast<osip_via_t*>(osip_list_get(&response.vias, 0));
    if (!via || !via->host) return false;
    osip_generic_param_t* received = nullptr;
    osip_generic_param_t* rport = nullptr;
    osip_via_param_get_byname(via, const_cast<char*>("received"), &received);
    osip_via_param_get_byname(via, const_cast<char*>("rport"), &rport);
    *host = received && received->gvalue ? received->gvalue : via->host;
    *port = port_of(rport && rport->gvalue ? rport->gvalue : via->port);
    return true;
}

}  // namespace

std::string CallEndpointSignalling::local_contact(AccId acc) { return account_contact(acc); }

std::string CallEndpointSignalling::account_uri(AccId acc) { return sip::account_uri(acc); }

AccId CallEndpointSignalling::account_for(const osip_message_t& request) {
    return sip::account_for(request);
}

Status CallEndpointSignalling::authorize(AccId acc, const osip_message_t& challenge,
                                         osip_message_t& request) {
    return authorize_request(acc, challenge, request);
}

Status CallEndpointSignalling::send_request(MessagePtr request, ResponseHandler on_response) {
    return endpoint_.send_request(request.release(), std::move(on_response));
}

Status CallEndpointSignalling::send_response(ServerTransaction transaction, MessagePtr response) {
    return endpoint_.send_response(transaction, response.release());
}

Status CallEndpointSignalling::send_ack(MessagePtr ack) {
    std::string host;
    unsigned port = 0;
    if (!request_destination(*ack, &host, &port)) return E_INVALID_ARG;
    return endpoint_.send_stateless(ack.release(), host, port);
}

Status CallEndpointSignalling::resend_response(MessagePtr response) {
    std::string host;
    unsigned port = 0;
    if (!response_destination(*response, &host, &port)) return E_INVALID_ARG;
    return endpoint_.send_stateless(response.release(), host, port);
}

TimerId CallEndpointSignalling::start_timer(unsigned milliseconds, std::function<void()> function) {
    return endpoint_.schedule(std::chrono::milliseconds(milliseconds), std::move(function));
}

void CallEndpointSignalling::cancel_timer(TimerId timer) { endpoint_.cancel(timer); }

}  // namespace sua::sip
