// The registration of one account with its registrar (RFC 3261 section 10): REGISTER with
// digest authentication, refresh before expiry, CR LF keep-alives while registered, and
// unregistration. Every member runs on the SIP worker.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sua/sip/digest.h"
#include "sua/sip/endpoint.h"
#include "sua/sua.h"

namespace sua::sip {

class Registration : public std::enable_shared_from_this<Registration> {
public:
    // `report` runs (on the worker) after every outcome of a registration attempt.
    Registration(Endpoint& endpoint, const AccConfig& config, std::function<void()> report);

    // Sends REGISTER with the configured interval (0 meaning 300 s).
    void start();
    // Sends REGISTER with expiry 0 when registered or registering, after the answer to a
    // REGISTER still in flight; `done` runs after its outcome, or once nothing is left to
    // unregister. Reports stop from here on.
    void unregister(std::function<void()> done);

    int last_status() const { return last_status_; }
    bool is_registered() const { return registered_; }
    // Seconds until the binding expires; -1 when not registered.
    int expires_left() const;

private:
    struct Target {
        std::string host;
        unsigned port = 5060;
        std::string user;
    };

    void send(unsigned expires);
    void on_event(const ClientEvent& event, unsigned expires);
    bool retry_after_challenge(const ClientEvent& event, unsigned expires);
    void take_back_binding(const ClientEvent& event);
    void on_registered(const osip_message_t* response, unsigned requested);
    void on_failed(int status);
    void finish_unregistration();
    void schedule_refresh(unsigned granted);
    void schedule_keep_alive();
    void cancel_timers();

    Endpoint& endpoint_;
    AccConfig config_;
    Target target_;
    std::function<void()> report_;
    std::function<void()> unregistered_;
    DigestSession auth_;
    std::string call_id_;
    std::string from_tag_;
    unsigned cseq_ = 0;
    unsigned auth_attempts_ = 0;
    bool pending_ = false;
    bool registered_ = false;
    bool unregistering_ = false;
    int last_status_ = 0;
    Clock::time_point expires_at_{};
    TimerId refresh_timer_ = kNoTimer;
    TimerId keep_alive_timer_ = kNoTimer;
};

// The interval a REGISTER asks for: the configured one, 0 meaning 300 s.
unsigned requested_interval(const AccConfig& config);

// The expiry the registrar granted to our contact: the Contact's expires parameter, else
// the Expires header, else what was asked for.
unsigned granted_interval(const osip_message_t* response, const std::string& contact_host,
                          unsigned contact_port, unsigned requested);

}  // namespace sua::sip
