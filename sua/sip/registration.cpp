#include "sua/sip/registration.h"

#include <osipparser2/osip_parser.h>

#include <cstdlib>
#include <cstring>

#include "sua/sip/message_builder.h"

namespace sua::sip {
namespace {

constexpr unsigned kDefaultInterval = 300;
constexpr unsigned kMaxAuthAttempts = 3;
constexpr unsigned kRefreshMargin = 5;  // seconds before expiry

bool parse_uri(const std::string& text, std::string* user, std::string* host, unsigned* port) {
    osip_uri_t* uri = nullptr;
    if (osip_uri_init(&uri) != OSIP_SUCCESS) return false;
    const bool ok = osip_uri_parse(uri, text.c_str()) == OSIP_SUCCESS && uri->host;
    if (ok) {
        if (user) *user = uri->username ? uri->username : "";
        *host = uri->host;
        *port = uri->port ? static_cast<unsigned>(std::atoi(uri->port)) : 5060;
    }
    osip_uri_free(uri);
    return ok;
}

int expires_param(const osip_contact_t* contact) {
    osip_generic_param_t* param = nullptr;
    osip_contact_param_get_byname(const_cast<osip_contact_t*>(contact), const_cast<char*>("expires"), &param);
    return param && param->gvalue ? std::atoi(param->gvalue) : -1;
}

int min_expires(const osip_message_t* response) {
    osip_header_t* header = nullptr;
    osip_message_header_get_byname(response, "Min-Expires", 0, &header);
    return header && header->hvalue ? std::atoi(header->hvalue) : -1;
}

}  // namespace

unsigned requested_interval(const AccConfig& config) {
    return config.reg_timeout == 0 ? kDefaultInterval : config.reg_timeout;
}

unsigned granted_interval(const osip_message_t* response, const std::string& contact_host,
                          unsigned contact_port, unsigned requested) {
    for (int i = 0; i < osip_list_size(&response->contacts); ++i) {
        auto* contact = static_cast<osip_contact_t*>(osip_list_get(&response->contacts, i));
        if (!contact->url || !contact->url->host || contact_host != contact->url->host) continue;
        const unsigned port = contact->url->port ? static_cast<unsigned>(std::atoi(contact->url->port)) : 5060;
        if (port != contact_port) continue;
        const int expires = expires_param(contact);
        if (expires >= 0) return static_cast<unsigned>(expires);
    }
    osip_header_t* header = nullptr;
    if (osip_message_get_expires(response, 0, &header) >= 0 && header && header->hvalue)
        return static_cast<unsigned>(std::atoi(header->hvalue));
    return requested;
}

Registration::Registration(Endpoint& endpoint, const AccConfig& config, std::function<void()> report)
    : endpoint_(endpoint), config_(config), report_(std::move(report)),
      call_id_(new_call_id()), from_tag_(new_tag()) {
    parse_uri(config.reg_uri, nullptr, &target_.host, &target_.port);
    std::string id_host;
    unsigned id_port = 0;
    parse_uri(config.id, &target_.user, &id_host, &id_port);
}

void Registration::start() {
    unregistering_ = false;
    auth_attempts_ = 0;
    send(requested_interval(config_));
}

int Registration::expires_left() const {
    if (!registered_) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(expires_at_ - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void Registration::send(unsigned expires) {
    const std::string local_contact = endpoint_.contact_towards(target_.user, target_.host, target_.port);
    RequestParams params;
    params.method = "REGISTER";
    params.request_uri = config_.reg_uri;
    params.from = "<" + config_.id + ">";
    params.from_tag = from_tag_;
    params.to = "<" + config_.id + ">";
    params.call_id = call_id_;
    params.cseq = ++cseq_;
    params.contact = expires == 0 ? local_contact + ";expires=0" : local_contact;
    params.via_host = endpoint_.local_address_towards(target_.host, target_.port);
    params.via_port = endpoint_.local_port();
    osip_message_t* request = build_request(params);
    if (!request) {
        on_failed(E_INVALID_ARG);
        return;
    }
    osip_message_set_expires(request, std::to_string(expires).c_str());
    if (auth_.has_challenge()) auth_.authorize(request, config_.cred_info);
    auto self = shared_from_this();
    pending_ = true;
    const Status sent = endpoint_.send_request(
        request, [self, expires](const ClientEvent& event) { self->on_event(event, expires); });
    if (sent != SUCCESS) {
        pending_ = false;
        on_failed(sent);
    }
}

void Registration::on_event(const ClientEvent& event, unsigned expires) {
    if (!event.is_final()) return;
    pending_ = false;
    if (unregistering_ && expires > 0) {
        take_back_binding(event);
        return;
    }
    if (retry_after_challenge(event, expires)) return;
    auth_attempts_ = 0;
    if (event.status == 423 && expires > 0 && event.response && min_expires(event.response) > 0) {
        send(static_cast<unsigned>(min_expires(event.response)));
        return;
    }
    if (unregistering_) {
        finish_unregistration();
        return;
    }
    if (event.status >= 200 && event.status < 300) on_registered(event.response, expires);
    else on_failed(event.status);
}

bool Registration::retry_after_challenge(const ClientEvent& event, unsigned expires) {
    if ((event.status != 401 && event.status != 407) || !event.response) return false;
    if (auth_attempts_ >= kMaxAuthAttempts) return false;
    if (!auth_.accept_challenge(event.response, config_.cred_info)) return false;
    ++auth_attempts_;
    send(expires);
    return true;
}

void Registration::on_registered(const osip_message_t* response, unsigned requested) {
    const std::string local_host = endpoint_.local_address_towards(target_.host, target_.port);
    const unsigned granted = granted_interval(response, local_host, endpoint_.local_port(), requested);
    last_status_ = 200;
    cancel_timers();
    registered_ = granted > 0;
    if (registered_) {
        expires_at_ = Clock::now() + std::chrono::seconds(granted);
        schedule_refresh(granted);
        schedule_keep_alive();
    }
    report_();
}

void Registration::on_failed(int status) {
    last_status_ = status;
    registered_ = false;
    cancel_timers();
    report_();
}

void Registration::unregister(std::function<void()> done) {
    cancel_timers();
    const bool bound = registered_ || pending_;
    unregistering_ = true;
    unregistered_ = std::move(done);
    if (!bound) {
        finish_unregistration();
        return;
    }
    // One REGISTER at a time (RFC 3261 10.2): the answer to one in flight decides what follows.
    if (pending_) return;
    auth_attempts_ = 0;
    send(0);
}

// The answer to a REGISTER that was in flight when unregistration began.
void Registration::take_back_binding(const ClientEvent& event) {
    const bool bound = registered_ || (event.status >= 200 && event.status < 300);
    if (!bound) {
        finish_unregistration();
        return;
    }
    auth_attempts_ = 0;
    send(0);
}

void Registration::finish_unregistration() {
    registered_ = false;
    pending_ = false;
    cancel_timers();
    std::function<void()> done = std::move(unregistered_);
    unregistered_ = nullptr;
    if (done) done();
}

void Registration::schedule_refresh(unsigned granted) {
    const unsigned delay = granted > 2 * kRefreshMargin ? granted - kRefreshMargin : (granted + 1) / 2;
    std::weak_ptr<Registration> weak = weak_from_this();
    refresh_timer_ = endpoint_.schedule(std::chrono::seconds(delay), [weak] {
        auto self = weak.lock();
        if (!self || self->unregistering_) return;
        self->refresh_timer_ = kNoTimer;
        self->auth_attempts_ = 0;
        self->send(requested_interval(self->config_));
    });
}

void Registration::schedule_keep_alive() {
    if (config_.ka_interval == 0) return;
    std::weak_ptr<Registration> weak = weak_from_this();
    keep_alive_timer_ = endpoint_.schedule(std::chrono::seconds(config_.ka_interval), [weak] {
        auto self = weak.lock();
        if (!self || !self->registered_ || self->unregistering_) return;
        self->endpoint_.send_raw(self->target_.host, self->target_.port, "\r\n");
        self->schedule_keep_alive();
    });
}

void Registration::cancel_timers() {
    endpoint_.cancel(refresh_timer_);
    endpoint_.cancel(keep_alive_timer_);
    refresh_timer_ = kNoTimer;
    keep_alive_timer_ = kNoTimer;
}

}  // namespace sua::sip
