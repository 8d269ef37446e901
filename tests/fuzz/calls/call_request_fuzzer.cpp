// A peer's request or response reaches the call layer: as the first INVITE of a call, or
// inside the dialog of a call that is already answered. Signalling and media are stand-ins
// that accept everything.
#include <osipparser2/osip_parser.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "sua/sip/call_engine.h"

namespace {

using namespace sua::sip;

class AcceptingSignalling : public CallSignalling {
public:
    std::string local_contact(sua::AccId) override { return "sip:100@127.0.0.1:5060"; }
    std::string account_uri(sua::AccId) override { return "sip:100@127.0.0.1:5060"; }
    sua::AccId account_for(const osip_message_t&) override { return 0; }
    sua::Status authorize(sua::AccId, const osip_message_t&, osip_message_t&) override {
        return sua::SUCCESS;
    }
    sua::Status send_request(MessagePtr, ResponseHandler) override { return sua::SUCCESS; }
    sua::Status send_response(ServerTransaction, MessagePtr response) override {
        const std::string tag = header_tag(response->to);
        if (!tag.empty()) local_tag = tag;
        return sua::SUCCESS;
    }
    sua::Status send_ack(MessagePtr) override { return sua::SUCCESS; }
    sua::Status resend_response(MessagePtr) override { return sua::SUCCESS; }
    TimerId start_timer(unsigned, std::function<void()>) override { return 1; }
    void cancel_timer(TimerId) override {}
    bool on_owner_thread() const override { return true; }

    std::string local_tag;  // our tag in the answered call's dialog
};

class AcceptingMedia : public CallMedia {
public:
    std::vector<SdpFormat> enabled_codecs() override {
        return {{"red", 104, 8000, 1, ""}, {"G729", 18, 8000, 1, ""}, {"PCMU", 0, 8000, 1, ""}};
    }
    bool transport(unsigned slot, RtpAddress* address) override {
        *address = {"127.0.0.1", 20000 + 2 * slot, 20001 + 2 * slot};
        return true;
    }
    sua::Status start_stream(sua::CallId, unsigned, const NegotiatedStream&, MediaDirection,
                             sua::ConfSlot* conf_slot) override {
        *conf_slot = 1;
        return sua::SUCCESS;
    }
    sua::Status send_dtmf(sua::CallId, const std::vector<uint8_t>&) override { return sua::SUCCESS; }
    void stop_stream(sua::CallId) override {}
};

const char kAnsweredInvite[] =
    "INVITE sip:100@127.0.0.1:5060 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 127.0.0.1:5070;branch=z9hG4bKfz1\r\n"
    "From: <sip:200@127.0.0.1:5070>;tag=fzpeer\r\n"
    "To: <sip:100@127.0.0.1:5060>\r\n"
    "Call-ID: fz\r\nCSeq: 1 INVITE\r\nContact: <sip:200@127.0.0.1:5070>\r\n"
    "Content-Type: application/sdp\r\nContent-Length: 77\r\n\r\n"
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 5000 RTP/AVP 0\r\n";

void dispatch(CallEngine& engine, const osip_message_t& message, ServerTransaction transaction) {
    if (MSG_IS_RESPONSE(&message)) {
        engine.on_stray_response(message);
        return;
    }
    const std::string method = message.sip_method ? message.sip_method : "";
    if (method == "INVITE") engine.on_invite(transaction, message);
    if (method == "ACK") engine.on_ack(message);
    if (method == "BYE") engine.on_bye(transaction, message);
    if (method == "CANCEL") engine.on_cancel(transaction, message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool parser_ready = parser_init() == 0;
    if (!parser_ready) return 0;
    AcceptingSignalling signalling;
    AcceptingMedia media;
    CallEventQueue events([](const CallEvent&) {}, [](std::function<void()> work) { work(); });
    CallEngine engine(signalling, media, events, 16);

    MessagePtr answered = parse_message(kAnsweredInvite);
    if (answered) engine.on_invite(1, *answered);
    engine.answer(0, 200);

    // "@TAG@" in the input stands for our tag, so that requests can reach the dialog.
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at; (at = text.find("@TAG@")) != std::string::npos;) {
        text.replace(at, 5, signalling.local_tag);
    }
    MessagePtr message = parse_message(text);
    if (!message) return 0;
    dispatch(engine, *message, 2);
    for (sua::CallId call = 0; call < 2; ++call) {
        engine.answer(call, 183);
        engine.answer(call, 200);
        engine.set_hold(call);
        engine.hangup(call, 0);
    }
    return 0;
}
