// The call layer's view of the endpoint and the account table.
#pragma once

#include "sua/sip/call_signalling.h"
#include "sua/sip/endpoint.h"

namespace sua::sip {

class CallEndpointSignalling : public CallSignalling {
public:
    explicit CallEndpointSignalling(Endpoint& endpoint) : endpoint_(endpoint) {}

    std::string local_contact(AccId acc) override;
    std::string account_uri(AccId acc) override;
    AccId account_for(const osip_message_t& request) override;
    Status authorize(AccId acc, const osip_message_t& challenge, osip_message_t& request) override;
    Status send_request(MessagePtr request, ResponseHandler on_response) override;
    Status send_response(ServerTransaction transaction, MessagePtr response) override;
    Status send_ack(MessagePtr ack) override;
    Status resend_response(MessagePtr response) override;
    TimerId start_timer(unsigned milliseconds, std::function<void()> function) override;
    void cancel_timer(TimerId timer) override;
    bool on_owner_thread() const override { return endpoint_.on_worker(); }

private:
    Endpoint& endpoint_;
};

}  // namespace sua::sip
