// What the call layer needs of the SIP transaction layer below it. The engine's endpoint
// implements it; tests put a recorder in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sua/sip/dialog_message.h"
#include "sua/sip/endpoint.h"

#include "sua/sua.h"

namespace sua::sip {

using ServerTransaction = TransactionId;

class CallSignalling {
public:
    // Receives every response of a client transaction; a transaction that times out or
    // cannot be sent ends with status 408 or 503 and no response.
    using ResponseHandler = ClientCallback;

    virtual ~CallSignalling() = default;

    // Our Contact URI for calls of the account ("sip:user@host:port"); empty when the account
    // does not exist.
    virtual std::string local_contact(AccId acc) = 0;
    // The account's id URI (From of its calls); empty when the account does not exist.
    virtual std::string account_uri(AccId acc) = 0;
    // The account an incoming request is for (the default one when none matches).
    virtual AccId account_for(const osip_message_t& request) = 0;
    // Adds the account's credentials for the challenge of a 401 or 407 to the request.
    virtual Status authorize(AccId acc, const osip_message_t& challenge,
                             osip_message_t& request) = 0;

    // Sends a request in a new client transaction. The handler never runs before this returns.
    virtual Status send_request(MessagePtr request, ResponseHandler on_response) = 0;
    virtual Status send_response(ServerTransaction transaction, MessagePtr response) = 0;
    // Sends an ACK for a 2xx, outside any transaction.
    virtual Status send_ack(MessagePtr ack) = 0;
    // Sends a 2xx to an INVITE again, outside any transaction, to where its Via points.
    virtual Status resend_response(MessagePtr response) = 0;

    // Runs the function on the owner thread after the delay.
    virtual TimerId start_timer(unsigned milliseconds, std::function<void()> function) = 0;
    virtual void cancel_timer(TimerId timer) = 0;

    // Whether the calling thread owns the call state (the SIP worker does).
    virtual bool on_owner_thread() const = 0;
};

}  // namespace sua::sip
