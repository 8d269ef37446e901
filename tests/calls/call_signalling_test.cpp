// The engine's calls against a peer scripted message by message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "sua/log.h"
#include "sua/sip/call_record.h"
#include "sua/sip/sdp_builder.h"
#include "tests/calls/call_fixture.h"
#include "tools/sip-peer/scripted_peer.h"
#include "tests/sip/held_lookup.h"

namespace sua::test {
namespace {

constexpr unsigned kRtpPort = 21000;
constexpr unsigned kPeerRtpPort = 21900;

// A port of the peer where the engine's RTP may arrive.
class RtpSink {
public:
    RtpSink() : fd_(socket(AF_INET, SOCK_DGRAM, 0)), port_(bind_loopback_udp(fd_)) {}
    ~RtpSink() { close(fd_); }
    RtpSink(const RtpSink&) = delete;
    RtpSink& operator=(const RtpSink&) = delete;

    unsigned port() const { return port_; }
    // Datagrams that arrive within the wait; what came before is dropped first.
    int count_during(std::chrono::milliseconds wait) const {
        char buffer[2048];
        while (recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {}
        int count = 0;
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd ready{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return count;
            if (recv(fd_, buffer, sizeof buffer, 0) > 0) ++count;
        }
    }

private:
    int fd_;
    unsigned port_;
};

constexpr auto kRtpWindow = std::chrono::milliseconds(400);

// The sound device runs, and so the call sends RTP, once the call hears the microphone.
void feed_from_microphone(CallId call) {
    CallInfo info;
    ASSERT_EQ(call_get_info(call, &info), SUCCESS);
    ASSERT_EQ(conf_connect(0, info.conf_slot), SUCCESS);
}

class CallSignallingTest : public CallFixture {
protected:
    CallSignallingTest() : CallFixture(kRtpPort) {}

    std::string engine_uri() const { return "sip:100@127.0.0.1:" + std::to_string(port); }

    std::string invite_from_peer(const std::string& call_id, const std::string& sdp,
                                 const std::string& branch = "inv1") const {
        const std::string peer_port = std::to_string(peer.port());
        std::string head = "INVITE " + engine_uri() + " SIP/2.0\r\n";
        head += "Via: SIP/2.0/UDP 127.0.0.1:" + peer_port + ";rport;branch=z9hG4bK" + branch + "\r\n";
        head += "Max-Forwards: 70\r\n";
        head += "From: \"Alice\" <sip:2001@127.0.0.1:" + peer_port + ">;tag=" + kPeerTag + "\r\n";
        head += "To: <" + engine_uri() + ">\r\n";
        head += "Call-ID: " + call_id + "\r\nCSeq: 1 INVITE\r\n";
        head += "Contact: <sip:2001@" + peer_contact_host + ":" + peer_port + ">\r\n";
        return with_body(head, sdp);
    }

    // An incoming call from the peer, reported to the application; fills `dialog` from the
    // engine's first response with a tag once `answer_code` was sent.
    CallId incoming_call(const std::string& call_id, int answer_code, PeerDialog* dialog,
                         const std::string& offer = peer_sdp(kPeerRtpPort, "0 8 101")) {
        peer.send(invite_from_peer(call_id, offer), port);
        EXPECT_EQ(status_code(receive_starting(peer, "SIP/2.0 100")), 100);
        const CallId call = reports.wait_incoming();
        EXPECT_NE(call, INVALID_ID);
        EXPECT_EQ(call_answer(call, answer_code), SUCCESS);
        const std::string response =
            receive_starting(peer, "SIP/2.0 " + std::to_string(answer_code));
        dialog->call_id = call_id;
        dialog->peer_party = header_value(response, "From");
        dialog->engine_party = header_value(response, "To");
        dialog->engine_uri = engine_uri();
        dialog->peer_port = peer.port();
        last_response = response;
        return call;
    }

    // An outgoing call answered by the peer with 200 and acknowledged.
    CallId answered_call(PeerDialog* dialog) {
        CallId call = INVALID_ID;
        EXPECT_EQ(call_make_call(acc, peer_uri(), 0, nullptr, &call), SUCCESS);
        const std::string invite = receive_starting(peer, "INVITE ");
        peer.send(respond(invite, 200, "OK", peer.port(), "", peer_sdp(kPeerRtpPort, "8 101")),
                  port);
        EXPECT_FALSE(receive_starting(peer, "ACK ").empty());
        EXPECT_EQ(reports.wait_state(call, INV_STATE_CONFIRMED).call, call);
        const std::string answer = respond(invite, 200, "OK", peer.port());
        dialog->call_id = header_value(invite, "Call-ID");
        dialog->peer_party = header_value(answer, "To");
        dialog->engine_party = header_value(invite, "From");
        dialog->engine_uri = engine_uri();
        dialog->peer_port = peer.port();
        return call;
    }

    std::string peer_uri() const { return "sip:200@127.0.0.1:" + std::to_string(peer.port()); }

    // The next answer of the engine to a request of `method`, skipping anything else.
    std::string answer_to(const std::string& method) {
        for (;;) {
            const std::string message = receive_starting(peer, "SIP/2.0 ");
            if (message.empty()) return "";
            const std::string cseq = header_value(message, "CSeq");
            if (cseq.size() > method.size() && cseq.compare(cseq.size() - method.size(), method.size(), method) == 0)
                return message;
        }
    }

    SipPeer peer;
    std::string last_response;
    std::string peer_contact_host = "127.0.0.1";
};

TEST_F(CallSignallingTest, OutgoingCallAnsweredAfterDigestChallenge) {
    CallId call = INVALID_ID;
    ASSERT_EQ(call_make_call(acc, peer_uri(), 0, nullptr, &call), SUCCESS);
    const auto first = reports.all();
    ASSERT_FALSE(first.empty());  // reported inside call_make_call
    EXPECT_EQ(first[0].state, INV_STATE_CALLING);
    EXPECT_EQ(first[0].call, call);

    const std::string invite = receive_starting(peer, "INVITE " + peer_uri());
    ASSERT_FALSE(invite.empty());
    EXPECT_NE(header_value(invite, "From").find("<" + engine_uri() + ">"), std::string::npos);
    EXPECT_NE(body_of(invite).find("s=rtpmedia\r\n"), std::string::npos);
    peer.send(respond(invite, 401, "Unauthorized", peer.port(),
                      "WWW-Authenticate: Digest realm=\"korvan\", nonce=\"n1\", qop=\"auth\"\r\n"),
              port);
    const std::string retry = receive_starting(peer, "INVITE ");
    ASSERT_FALSE(retry.empty());
    EXPECT_NE(header_value(retry, "Authorization").find("username=\"100\""), std::string::npos);
    EXPECT_EQ(header_value(retry, "CSeq"), "2 INVITE");

    peer.send(respond(retry, 180, "Ringing", peer.port()), port);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_EARLY).last_status, 180);
    const std::string ok = respond(retry, 200, "OK", peer.port(), "", peer_sdp(kPeerRtpPort, "8 101"));
    peer.send(ok, port);
    const std::string ack = receive_starting(peer, "ACK ");
    EXPECT_NE(header_value(ack, "To").find(kPeerTag), std::string::npos);
    EXPECT_EQ(header_value(ack, "CSeq"), "2 ACK");
    EXPECT_EQ(reports.wait_media(call, CALL_MEDIA_ACTIVE).call, call);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_CONFIRMED).last_status, 200);

    peer.send(ok, port);  // a retransmission is acknowledged again
    EXPECT_FALSE(receive_starting(peer, "ACK ").empty());

    CallInfo info;
    ASSERT_EQ(call_get_info(call, &info), SUCCESS);
    EXPECT_EQ(info.local_info, "<" + engine_uri() + ">");
    EXPECT_EQ(info.remote_info, "<" + peer_uri() + ">");
    EXPECT_EQ(info.remote_contact, "<sip:200@127.0.0.1:" + std::to_string(peer.port()) + ">");
    EXPECT_EQ(info.state_text, "CONFIRMED");
}

TEST_F(CallSignallingTest, EarlyMediaFromSessionProgress) {
    CallId call = INVALID_ID;
    ASSERT_EQ(call_make_call(acc, peer_uri(), 0, nullptr, &call), SUCCESS);
    const std::string invite = receive_starting(peer, "INVITE ");
    peer.send(respond(invite, 183, "Session Progress", peer.port(), "",
                      peer_sdp(kPeerRtpPort, "0 101")),
              port);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_EARLY).last_status, 183);
    EXPECT_EQ(reports.wait_media(call, CALL_MEDIA_ACTIVE).call, call);
    CallInfo info;
    ASSERT_EQ(call_get_info(call, &info), SUCCESS);
    EXPECT_EQ(info.codec, "PCMU");
    peer.send(respond(invite, 480, "Temporarily Unavailable", peer.port()), port);
    EXPECT_EQ(reports.wait_media(call, CALL_MEDIA_NONE).call, call);  // early media ends
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).last_status, 480);
}

TEST_F(CallSignallingTest, FinalErrorEndsOutgoingCallWithItsStatus) {
    CallId call = INVALID_ID;
    ASSERT_EQ(call_make_call(acc, "<" + peer_uri() + ">", 0, nullptr, &call), SUCCESS);
    const std::string invite = receive_starting(peer, "INVITE ");
    peer.send(respond(invite, 486, "Busy Here", peer.port()), port);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).last_status, 486);
    EXPECT_FALSE(receive_starting(peer, "ACK ").empty());
}

TEST_F(CallSignallingTest, HangupCancelsUnansweredOutgoingCall) {
    CallId call = INVALID_ID;
    ASSERT_EQ(call_make_call(acc, peer_uri(), 0, nullptr, &call), SUCCESS);
    const std::string invite = receive_starting(peer, "INVITE ");
    // No CANCEL before a provisional response; it follows the 180.
    ASSERT_EQ(call_hangup(call, 0), SUCCESS);
    EXPECT_TRUE(receive_starting(peer, "CANCEL ", std::chrono::milliseconds(300)).empty());
    peer.send(respond(invite, 180, "Ringing", peer.port()), port);
    const std::string cancel = receive_starting(peer, "CANCEL ");
    ASSERT_FALSE(cancel.empty());
    EXPECT_EQ(header_value(cancel, "CSeq"), "1 CANCEL");
    EXPECT_EQ(header_lines(cancel, "Via"), header_lines(invite, "Via"));
    peer.send(respond(cancel, 200, "OK", peer.port()), port);
    peer.send(respond(invite, 487, "Request Terminated", peer.port()), port);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).last_status, 487);
}

// Every request the engine sends names it, also those it builds from a transaction: the CANCEL
// and the ACK of a refused INVITE, and the ACK of a 2xx.
TEST_F(CallSignallingTest, EveryRequestCarriesTheUserAgent) {
    CallId cancelled = INVALID_ID;
    ASSERT_EQ(call_make_call(acc, peer_uri(), 0, nullptr, &cancelled), SUCCESS);
    const std::string first_invite = receive_starting(peer, "INVITE ");
    peer.send(respond(first_invite, 180, "Ringing", peer.port()), port);
    ASSERT_EQ(reports.wait_state(cancelled, INV_STATE_EARLY).call, cancelled);
    ASSERT_EQ(call_hangup(cancelled, 0), SUCCESS);
    const std::string cancel = receive_starting(peer, "CANCEL ");
    peer.send(respond(cancel, 200, "OK", peer.port()), port);
    peer.send(respond(first_invite, 487, "Request Terminated", peer.port()), port);
    const std::string failure_ack = receive_starting(peer, "ACK ");

    CallId call = INVALID_ID;
    ASSERT_EQ(call_make_call(acc, peer_uri(), 0, nullptr, &call), SUCCESS);
    const std::string invite = receive_starting(peer, "INVITE ");
    peer.send(respond(invite, 200, "OK", peer.port(), "", peer_sdp(kPeerRtpPort, "8 101")), port);
    const std::string ack = receive_starting(peer, "ACK ");
    ASSERT_EQ(reports.wait_state(call, INV_STATE_CONFIRMED).call, call);
    ASSERT_EQ(call_set_hold(call), SUCCESS);
    const std::string reinvite = receive_starting(peer, "INVITE ");
    peer.send(respond(reinvite, 200, "OK", peer.port(), "", peer_sdp(kPeerRtpPort, "8 101", "a=recvonly\r\n")),
              port);
    const std::string reinvite_ack = receive_starting(peer, "ACK ");
    ASSERT_EQ(call_hangup(call, 0), SUCCESS);
    const std::string bye = receive_starting(peer, "BYE ");
    peer.send(respond(bye, 200, "OK", peer.port()), port);

    for (const std::string& request : {first_invite, cancel, failure_ack, invite, ack, reinvite, reinvite_ack, bye}) {
        ASSERT_FALSE(request.empty());
        EXPECT_EQ(header_value(request, "User-Agent"), "KORVAN-QLX") << request.substr(0, request.find('\r'));
    }
}

TEST_F(CallSignallingTest, IncomingCallRingsAnswersAndHangsUpWithBye) {
    PeerDialog dialog;
    const CallId call = incoming_call("in-1", 180, &dialog);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_EARLY).last_status, 180);
    EXPECT_TRUE(body_of(last_response).empty());

    ASSERT_EQ(call_answer(call, 200), SUCCESS);
    const std::string ok = receive_starting(peer, "SIP/2.0 200");
    const std::string answer = body_of(ok);
    EXPECT_NE(answer.find("s=rtpmedia\r\n"), std::string::npos);
    EXPECT_NE(answer.find(" RTP/AVP 0 101\r\n"), std::string::npos) << answer;  // first offered
    EXPECT_EQ(reports.wait_media(call, CALL_MEDIA_ACTIVE).call, call);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_CONNECTING).last_status, 200);

    peer.send(dialog.request("ACK", "ack1", "", 1), port);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_CONFIRMED).call, call);
    CallInfo info;
    ASSERT_EQ(call_get_info(call, &info), SUCCESS);
    EXPECT_EQ(info.remote_info, "\"Alice\" <sip:2001@127.0.0.1:" + std::to_string(peer.port()) + ">");
    EXPECT_EQ(info.local_info, "<" + engine_uri() + ">");
    EXPECT_EQ(info.remote_contact, "<sip:2001@127.0.0.1:" + std::to_string(peer.port()) + ">");

    ASSERT_EQ(call_hangup(call, 0), SUCCESS);
    const std::string bye = receive_starting(peer, "BYE sip:2001@127.0.0.1");
    ASSERT_FALSE(bye.empty());
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).call, call);
    // Each callback reads its call, which must not let the end overtake the media's stop.
    const std::vector<CallReport> all = reports.all();
    const auto media_stopped = std::find_if(all.begin(), all.end(), [&](const CallReport& r) {
        return r.call == call && r.kind == CallReport::Media && r.media == CALL_MEDIA_NONE;
    });
    const auto ended = std::find_if(all.begin(), all.end(), [&](const CallReport& r) {
        return r.call == call && r.kind == CallReport::State && r.state == INV_STATE_DISCONNECTED;
    });
    EXPECT_LT(media_stopped, ended);
}

TEST_F(CallSignallingTest, UnacknowledgedAnswerIsRepeated) {
    PeerDialog dialog;
    const CallId call = incoming_call("in-2", 200, &dialog);
    const std::string again = receive_starting(peer, "SIP/2.0 200");
    EXPECT_EQ(header_value(again, "To"), header_value(last_response, "To"));
    peer.send(dialog.request("ACK", "ack2", "", 1), port);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_CONFIRMED).call, call);
}

TEST_F(CallSignallingTest, PeerCancelsRingingCall) {
    PeerDialog dialog;
    const CallId call = incoming_call("in-3", 180, &dialog);
    std::string cancel = invite_from_peer("in-3", "");
    cancel.replace(0, 6, "CANCEL");
    cancel.replace(cancel.find("CSeq: 1 INVITE"), 14, "CSeq: 1 CANCEL");
    peer.send(cancel, port);
    EXPECT_EQ(status_code(receive_starting(peer, "SIP/2.0 200")), 200);
    EXPECT_EQ(status_code(receive_starting(peer, "SIP/2.0 487")), 487);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).last_status, 487);
    EXPECT_EQ(call_answer(call, 200), E_INVALID_OP);
}

// Every message the peer gets within the wait, deciphered.
std::vector<std::string> receive_during(const SipPeer& peer, std::chrono::milliseconds wait) {
    std::vector<std::string> messages;
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return messages;
        std::string message = peer.receive(left);
        if (message.empty()) return messages;
        messages.push_back(std::move(message));
    }
}

std::string as_cancel(std::string invite) {
    invite.replace(0, 6, "CANCEL");
    invite.replace(invite.find("CSeq: 1 INVITE"), 14, "CSeq: 1 CANCEL");
    return invite;
}

// A request the peer repeats (its answer was lost or slow) is answered again by the
// transaction that took it, with the same response, and never reaches the calls twice.
TEST_F(CallSignallingTest, RetransmittedRequestsAreAnsweredFromTheirTransaction) {
    const std::string offer = peer_sdp(kPeerRtpPort, "0 8 101");
    struct Case {
        const char* what;
        // Sends the request once, reads its final answer; returns the request.
        std::function<std::string()> first_exchange;
        std::function<void()> acknowledge;  // ends the repeats of a 2xx to an INVITE
    };
    PeerDialog dialog;
    std::string answer;
    auto answered_invite = [&](const char* call_id) {
        incoming_call(call_id, 200, &dialog);
        answer = last_response;
        return invite_from_peer(call_id, offer);
    };
    auto confirmed = [&](const char* call_id) {
        answered_invite(call_id);
        peer.send(dialog.request("ACK", std::string("ack-") + call_id, "", 1), port);
        reports.wait_state(reports.wait_incoming(), INV_STATE_CONFIRMED);
    };
    auto exchange = [&](const std::string& request, const std::string& final_start) {
        peer.send(request, port);
        answer = receive_starting(peer, final_start);
        EXPECT_FALSE(answer.empty()) << request;
        return request;
    };
    PeerDialog outside{"rt-options", std::string("<sip:2001@127.0.0.1>;tag=") + kPeerTag,
                       "<" + engine_uri() + ">", engine_uri(), peer.port(), 0};
    const Case cases[] = {
        {"INVITE after its 200", [&] { return answered_invite("rt-invite"); },
         [&] { peer.send(dialog.request("ACK", "ack-rt-invite", "", 1), port); }},
        {"BYE", [&] {
             confirmed("rt-bye");
             return exchange(dialog.request("BYE", "rtbye"), "SIP/2.0 200");
         },
         {}},
        {"re-INVITE after its 200", [&] {
             confirmed("rt-reinvite");
             return exchange(dialog.request("INVITE", "rtre", offer), "SIP/2.0 200");
         },
         [&] { peer.send(dialog.request("ACK", "ack-rtre", "", dialog.cseq), port); }},
        {"CANCEL", [&] {
             PeerDialog ringing;
             incoming_call("rt-cancel", 180, &ringing);
             return exchange(as_cancel(invite_from_peer("rt-cancel", "")), "SIP/2.0 200");
         },
         {}},
        {"OPTIONS", [&] { return exchange(outside.request("OPTIONS", "rtopt"), "SIP/2.0 200"); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string request = c.first_exchange();
        reports.clear();
        peer.send(request, port);
        const auto again = receive_during(peer, std::chrono::milliseconds(700));
        bool answered_again = false;
        for (const auto& message : again) {
            // The 487 of the cancelled INVITE is repeated until its ACK; nothing else may come.
            if (status_code(message) == 487) continue;
            EXPECT_EQ(message, answer);
            answered_again |= message == answer;
        }
        EXPECT_TRUE(answered_again);
        for (const auto& report : reports.all()) {
            EXPECT_NE(report.kind, CallReport::Incoming) << "the repeat became a new call";
        }
        if (c.acknowledge) c.acknowledge();
    }
    EXPECT_EQ(call_get_count(), 2u) << "the INVITE and re-INVITE calls, each once";
}

// A forking proxy lets two callees answer: the second answer's dialog is acknowledged and
// ended, the call goes on with the first.
TEST_F(CallSignallingTest, SecondAnswerOfAForkedCallIsAcknowledgedAndEnded) {
    CallId call = INVALID_ID;
    ASSERT_EQ(call_make_call(acc, peer_uri(), 0, nullptr, &call), SUCCESS);
    const std::string invite = receive_starting(peer, "INVITE ");
    const std::string sdp = peer_sdp(kPeerRtpPort, "8 101");
    peer.send(respond(invite, 200, "OK", peer.port(), "", sdp), port);
    const std::string first_ack = receive_starting(peer, "ACK ");
    EXPECT_NE(header_value(first_ack, "To").find(kPeerTag), std::string::npos);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_CONFIRMED).call, call);

    std::string forked = respond(invite, 200, "OK", peer.port(), "", sdp);
    forked.replace(forked.find(kPeerTag), std::strlen(kPeerTag), "fork2");
    peer.send(forked, port);
    const std::string ack = receive_starting(peer, "ACK ");
    EXPECT_NE(header_value(ack, "To").find(";tag=fork2"), std::string::npos) << ack;
    const std::string bye = receive_starting(peer, "BYE ");
    ASSERT_FALSE(bye.empty());
    EXPECT_NE(header_value(bye, "To").find(";tag=fork2"), std::string::npos) << bye;
    EXPECT_NE(header_value(bye, "CSeq").rfind("2 BYE", 0), std::string::npos) << bye;
    peer.send(respond(bye, 200, "OK", peer.port()), port);

    // Its repeated 2xx is acknowledged again, not ended twice. On a busy machine the BYE may be
    // repeated before its 200 arrives: such a repeat is no answer to the 2xx.
    peer.send(forked, port);
    auto later = receive_during(peer, std::chrono::milliseconds(500));
    std::erase(later, bye);
    ASSERT_EQ(later.size(), 1u) << testing::PrintToString(later);
    EXPECT_EQ(later[0], ack);
    CallInfo info;
    ASSERT_EQ(call_get_info(call, &info), SUCCESS);
    EXPECT_EQ(info.state, INV_STATE_CONFIRMED);
    EXPECT_EQ(call_hangup(call, 0), SUCCESS);
    EXPECT_NE(header_value(receive_starting(peer, "BYE "), "To").find(kPeerTag), std::string::npos);
}

// The 2xx of a callee other than `answered`, with its own To tag and its Contact at `contact_port`.
std::string fork_answer(const std::string& answered, const std::string& tag, unsigned contact_port) {
    std::string forked = edited(answered, std::string(";tag=") + kPeerTag, ";tag=" + tag);
    return edited(forked, "Contact: " + header_value(forked, "Contact"), "Contact: <sip:200@127.0.0.1:" + std::to_string(contact_port) + ">");
}

// The To tags of the engine's requests that the peer receives within the wait, by method.
std::map<std::string, std::set<std::string>> dialogs_addressed(const SipPeer& peer, std::chrono::milliseconds wait) {
    std::map<std::string, std::set<std::string>> tags;
    for (const auto& message : receive_during(peer, wait)) {
        const std::string to = header_value(message, "To");
        tags[message.substr(0, message.find(' '))].insert(to.substr(to.find(";tag=") + 5));
    }
    return tags;
}

// A second callee may answer after the user gave up the call and the first callee confirmed
// the CANCEL with 487: its session is acknowledged and ended all the same.
TEST_F(CallSignallingTest, SecondAnswerAfterTheCancelIsAcknowledgedAndEnded) {
    CallId call = INVALID_ID;
    ASSERT_EQ(call_make_call(acc, peer_uri(), 0, nullptr, &call), SUCCESS);
    const std::string invite = receive_starting(peer, "INVITE ");
    peer.send(respond(invite, 180, "Ringing", peer.port()), port);
    ASSERT_EQ(call_hangup(call, 0), SUCCESS);
    const std::string cancel = receive_starting(peer, "CANCEL ");
    ASSERT_FALSE(cancel.empty());
    peer.send(respond(cancel, 200, "OK", peer.port()), port);
    peer.send(respond(invite, 487, "Request Terminated", peer.port()), port);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).last_status, 487);

    const std::string answered = respond(invite, 200, "OK", peer.port(), "", peer_sdp(kPeerRtpPort, "8 101"));
    peer.send(fork_answer(answered, "late2", peer.port()), port);
    std::vector<std::string> requests;
    for (const auto& message : receive_during(peer, std::chrono::milliseconds(400))) {
        const std::string to = header_value(message, "To");
        if (to.find(";tag=late2") != std::string::npos) requests.push_back(message.substr(0, message.find(' ')));
    }
    EXPECT_EQ(requests, (std::vector<std::string>{"ACK", "BYE"}));
}

// Forged answers with ever new To tags and a Contact at a third party: only a few forked
// dialogs are answered, so the third party gets a bounded number of requests.
TEST_F(CallSignallingTest, ForgedForkFloodIsAnsweredBoundedly) {
    SipPeer third_party;
    CallId call = INVALID_ID;
    ASSERT_EQ(call_make_call(acc, peer_uri(), 0, nullptr, &call), SUCCESS);
    const std::string invite = receive_starting(peer, "INVITE ");
    const std::string answered = respond(invite, 200, "OK", peer.port(), "", peer_sdp(kPeerRtpPort, "8 101"));
    peer.send(answered, port);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_CONFIRMED).call, call);

    constexpr int kForged = 40;
    for (int i = 0; i < kForged; ++i) peer.send(fork_answer(answered, "forged" + std::to_string(i), third_party.port()), port);
    auto addressed = dialogs_addressed(third_party, std::chrono::milliseconds(400));
    EXPECT_EQ(addressed["ACK"].size(), sip::kMaxForkedDialogs);
    EXPECT_EQ(addressed["BYE"].size(), sip::kMaxForkedDialogs);
    EXPECT_TRUE(call_is_active(call));
}

TEST_F(CallSignallingTest, HangupRefusesRingingIncomingCallWithDecline) {
    PeerDialog dialog;
    const CallId call = incoming_call("in-5", 180, &dialog);
    ASSERT_EQ(call_hangup(call, 0), SUCCESS);
    EXPECT_EQ(status_code(receive_starting(peer, "SIP/2.0 603")), 603);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).last_status, 603);
}

TEST_F(CallSignallingTest, OptionsAnswerCarriesTheSessionDescription) {
    PeerDialog outside{"opt-1", std::string("<sip:2001@127.0.0.1>;tag=") + kPeerTag,
                       "<" + engine_uri() + ">", engine_uri(), peer.port(), 0};
    peer.send(outside.request("OPTIONS", "opt1"), port);
    const std::string ok = receive_starting(peer, "SIP/2.0 200");
    EXPECT_NE(body_of(ok).find("s=rtpmedia\r\n"), std::string::npos) << ok;
    EXPECT_NE(body_of(ok).find("a=rtpmap:101 telephone-event/8000\r\n"), std::string::npos);
}

TEST_F(CallSignallingTest, RefusedIncomingCallsAndStrayRequests) {
    const std::string good_sdp = peer_sdp(kPeerRtpPort, "0");
    struct Case {
        const char* what;
        std::string message;
        int expected;
    };
    PeerDialog stranger{"nobody", std::string("<sip:2001@127.0.0.1>;tag=") + kPeerTag,
                        "<sip:100@127.0.0.1>;tag=none", engine_uri(), peer.port(), 1};
    const Case cases[] = {
        {"broken SDP", invite_from_peer("bad-1", "v=0\r\nm=audio x\r\n", "b1"), 400},
        {"no SDP", invite_from_peer("bad-2", "", "b2"), 488},
        {"no common codec", invite_from_peer("bad-3", peer_sdp(kPeerRtpPort, "3 9"), "b3"), 488},
        {"IPv6 media", invite_from_peer("bad-4", edited(good_sdp, "IN IP4 127.0.0.1\r\nt", "IN IP6 ::1\r\nt"), "b8"), 488},
        {"media at a host name", invite_from_peer("bad-5", edited(good_sdp, "IN IP4 127.0.0.1\r\nt", "IN IP4 media.example.test\r\nt"), "b9"), 488},
        {"broadcast media", invite_from_peer("bad-6", edited(good_sdp, "IN IP4 127.0.0.1\r\nt", "IN IP4 255.255.255.255\r\nt"), "b10"), 488},
        {"media to a group", invite_from_peer("bad-7", edited(good_sdp, "IN IP4 127.0.0.1\r\nt", "IN IP4 239.1.2.3/16\r\nt"), "b11"), 488},
        {"no port left for RTCP", invite_from_peer("bad-8", peer_sdp(65535, "0"), "b12"), 488},
        {"BYE of no dialog", stranger.request("BYE", "b4"), 481},
        {"CANCEL of no INVITE", stranger.request("CANCEL", "b5"), 481},
        {"re-INVITE of no dialog", stranger.request("INVITE", "b6", good_sdp), 481},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peer.send(c.message, port);
        std::string response = peer.receive();
        while (status_code(response) == 100) response = peer.receive();
        EXPECT_EQ(status_code(response), c.expected) << response;
        if (c.expected == 488) {
            EXPECT_NE(body_of(response).find("s=rtpmedia\r\n"), std::string::npos);
        }
    }
    peer.send(stranger.request("ACK", "b7", "", 1), port);
    EXPECT_TRUE(peer.receive(std::chrono::milliseconds(200)).empty());
    EXPECT_TRUE(reports.all().empty());
}

// The phone supports no extension: an INVITE requiring one is refused with the tags it named,
// and never rings.
TEST_F(CallSignallingTest, InviteRequiringAnExtensionIsRefused) {
    const std::string offer = peer_sdp(kPeerRtpPort, "0");
    struct Case {
        const char* require_lines;
        const char* unsupported;
    };
    const Case cases[] = {
        {"Require: 100rel\r\n", "100rel"},
        {"Require: x-anything\r\nRequire: 100rel ,timer\r\n", "x-anything, 100rel, timer"},
    };
    int branch = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.require_lines);
        const std::string id = "req-" + std::to_string(++branch);
        const std::string invite = edited(invite_from_peer(id, offer, id), "Max-Forwards: 70\r\n",
                                          std::string("Max-Forwards: 70\r\n") + c.require_lines);
        peer.send(invite, port);
        const std::string response = peer.receive();
        EXPECT_EQ(status_code(response), 420) << response;
        EXPECT_EQ(header_value(response, "Unsupported"), c.unsupported);
    }
    EXPECT_TRUE(receive_during(peer, std::chrono::milliseconds(200)).empty());
    EXPECT_TRUE(reports.all().empty());
    EXPECT_EQ(call_get_count(), 0u);
}

TEST_F(CallSignallingTest, OutOfOrderRequestInDialogIsRefused) {
    PeerDialog dialog;
    const CallId call = incoming_call("in-4", 200, &dialog);
    peer.send(dialog.request("ACK", "ack4", "", 1), port);
    reports.wait_state(call, INV_STATE_CONFIRMED);
    peer.send(dialog.request("BYE", "old", "", 1), port);
    EXPECT_EQ(status_code(receive_starting(peer, "SIP/2.0 500")), 500);
    EXPECT_TRUE(call_is_active(call));
    peer.send(dialog.request("BYE", "new", "", 5), port);
    EXPECT_EQ(status_code(receive_starting(peer, "SIP/2.0 200")), 200);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).call, call);
}

// Requests the phone does not handle leave the call as it is (RFC 5057).
TEST_F(CallSignallingTest, InDialogRequestsThePhoneDoesNotHandleGet501) {
    PeerDialog dialog;
    const CallId call = incoming_call("in-5", 200, &dialog);
    peer.send(dialog.request("ACK", "ack5", "", 1), port);
    reports.wait_state(call, INV_STATE_CONFIRMED);
    for (const std::string method : {"INFO", "NOTIFY"}) {
        SCOPED_TRACE(method);
        peer.send(dialog.request(method, "m" + method), port);
        EXPECT_EQ(status_code(answer_to(method)), 501);
        EXPECT_TRUE(call_is_active(call));
    }
    peer.send(dialog.request("BYE", "bye5"), port);
    EXPECT_EQ(status_code(answer_to("BYE")), 200);
}

// An answer longer than the transport allows gives way to a 513 and ends the call.
TEST_F(CallSignallingTest, AnswerTooLongForTheTransportEndsTheCall) {
    const std::string sdp = peer_sdp(kPeerRtpPort, "0");
    const std::string plain = invite_from_peer("long-", sdp, "long");
    const std::string invite = edited(plain, "Call-ID: long-", "Call-ID: long-" + std::string(1990 - plain.size(), 'x'));
    peer.send(invite, port);
    const CallId call = reports.wait_incoming();
    ASSERT_NE(call, INVALID_ID);
    EXPECT_EQ(call_answer(call, 200), E_MSG_TOO_LONG);
    EXPECT_EQ(status_code(receive_starting(peer, "SIP/2.0 513")), 513);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).call, call);
    // No ACK comes: the transaction ends when its timers have run.
    for (int round = 0; round < 3; ++round) sip::Endpoint::instance().expire_transaction_timers();
    EXPECT_EQ(sip::Endpoint::instance().transaction_count(), 0u);
}

// The BYE waits for the lookup of the peer's Contact; the engine serves meanwhile.
TEST_F(CallSignallingTest, ByeToAContactNamedByHostWaitsForItsLookup) {
    HeldLookup lookup;
    peer_contact_host = "peer.example.test";
    PeerDialog dialog;
    const CallId call = incoming_call("in-6", 200, &dialog);
    peer.send(dialog.request("ACK", "ack6", "", 1), port);
    reports.wait_state(call, INV_STATE_CONFIRMED);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(call_hangup(call, 0), SUCCESS);
    peer.send(edited(dialog.request("OPTIONS", "opt6"), dialog.engine_party, "<" + engine_uri() + ">"), port);
    EXPECT_EQ(status_code(answer_to("OPTIONS")), 200);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    EXPECT_EQ(lookup.wait_asked(), std::vector<std::string>{"peer.example.test"});
    lookup.open();
    const std::string bye = receive_starting(peer, "BYE sip:2001@peer.example.test:");
    ASSERT_FALSE(bye.empty());
    peer.send(respond(bye, 200, "OK", peer.port()), port);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).call, call);
}

// The session id and version of an o= line.
std::pair<std::string, uint64_t> origin_of(const std::string& sdp) {
    const size_t line = sdp.find("o=- ");
    if (line == std::string::npos) return {};
    const size_t id = line + 4;
    const size_t version = sdp.find(' ', id) + 1;
    return {sdp.substr(id, version - 1 - id), std::stoull(sdp.substr(version, sdp.find(' ', version) - version))};
}

// Each offer keeps the session id and raises the version by one (RFC 3264 section 8), also
// when seconds have passed since the last one.
TEST_F(CallSignallingTest, HoldAndUnholdSendReinvites) {
    PeerDialog dialog;
    const CallId call = answered_call(&dialog);
    std::pair<std::string, uint64_t> last_origin;
    for (const bool hold : {true, false}) {
        SCOPED_TRACE(hold ? "hold" : "unhold");
        while (!last_origin.first.empty() && sip::ntp_seconds_now() <= last_origin.second + 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(hold ? call_set_hold(call) : call_reinvite(call, true), SUCCESS);
        const std::string reinvite = receive_starting(peer, "INVITE ");
        const std::string offer = body_of(reinvite);
        EXPECT_NE(offer.find("s=rtpmedia\r\n"), std::string::npos);
        const auto origin = origin_of(offer);
        if (!last_origin.first.empty()) {
            EXPECT_EQ(origin.first, last_origin.first);
            EXPECT_EQ(origin.second, last_origin.second + 1);
        }
        last_origin = origin;
        EXPECT_NE(offer.find(hold ? "a=sendonly\r\n" : "a=sendrecv\r\n"), std::string::npos);
        EXPECT_EQ(header_value(reinvite, "To").find(kPeerTag) != std::string::npos, true);
        const char* direction = hold ? "a=recvonly\r\n" : "a=sendrecv\r\n";
        peer.send(respond(reinvite, 200, "OK", peer.port(), "",
                          peer_sdp(kPeerRtpPort, "8 101", direction)),
                  port);
        EXPECT_FALSE(receive_starting(peer, "ACK ").empty());
        EXPECT_EQ(reports.wait_media(call, hold ? CALL_MEDIA_LOCAL_HOLD : CALL_MEDIA_ACTIVE).call,
                  call);
        reports.clear();
    }
}

// Every 2xx to an INVITE is acknowledged (RFC 3261 section 13.2.2.4), also the answer to a
// re-INVITE that the engine's own BYE crossed, after the call has ended.
TEST_F(CallSignallingTest, AnswerToAReinviteThatTheByeCrossedIsAcknowledged) {
    PeerDialog dialog;
    const CallId call = answered_call(&dialog);
    ASSERT_EQ(call_set_hold(call), SUCCESS);
    const std::string reinvite = receive_starting(peer, "INVITE ");
    ASSERT_EQ(call_hangup(call, 0), SUCCESS);
    const std::string bye = receive_starting(peer, "BYE ");
    ASSERT_FALSE(bye.empty());
    peer.send(respond(bye, 200, "OK", peer.port()), port);
    EXPECT_EQ(reports.wait_state(call, INV_STATE_DISCONNECTED).call, call);
    const std::string answer =
        respond(reinvite, 200, "OK", peer.port(), "", peer_sdp(kPeerRtpPort, "8 101", "a=recvonly\r\n"));
    peer.send(answer, port);
    const std::string ack = receive_starting(peer, "ACK ");
    ASSERT_FALSE(ack.empty());
    std::string cseq = header_value(reinvite, "CSeq");
    cseq.replace(cseq.find("INVITE"), 6, "ACK");
    EXPECT_EQ(header_value(ack, "CSeq"), cseq);
    EXPECT_EQ(header_value(ack, "Call-ID"), dialog.call_id);
    // The peer missed the ACK and repeats its 2xx, now with no transaction and no call left.
    peer.send(answer, port);
    EXPECT_EQ(header_value(receive_starting(peer, "ACK "), "CSeq"), cseq);
}

TEST_F(CallSignallingTest, PeerHoldsAndResumesTheCall) {
    PeerDialog dialog;
    const CallId call = answered_call(&dialog);
    struct Step {
        const char* offer_direction;
        const char* answer_direction;
        CallMediaStatus media;
    };
    const Step steps[] = {
        {"a=sendonly\r\n", "a=recvonly\r\n", CALL_MEDIA_REMOTE_HOLD},
        {"a=sendrecv\r\n", "a=sendrecv\r\n", CALL_MEDIA_ACTIVE},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.offer_direction);
        reports.clear();
        peer.send(dialog.request("INVITE", "re" + std::to_string(dialog.cseq),
                                 peer_sdp(kPeerRtpPort, "8 101", step.offer_direction)),
                  port);
        const std::string ok = receive_starting(peer, "SIP/2.0 200");
        EXPECT_NE(body_of(ok).find(step.answer_direction), std::string::npos) << ok;
        EXPECT_NE(body_of(ok).find("s=rtpmedia\r\n"), std::string::npos);
        peer.send(dialog.request("ACK", "ra" + std::to_string(dialog.cseq), "", dialog.cseq),
                  port);
        EXPECT_EQ(reports.wait_media(call, step.media).call, call);
    }
}

// A re-INVITE that ends in a failure leaves the call's RTP where it went: an offer the phone
// refuses and one whose answer is too long to send alike. Only an accepted one moves it.
TEST_F(CallSignallingTest, FailedReinviteLeavesTheMediaWhereItWas) {
    RtpSink before;
    RtpSink offered;
    PeerDialog dialog;
    const CallId call = incoming_call("move-1", 200, &dialog, peer_sdp(before.port(), "0 101"));
    peer.send(dialog.request("ACK", "move-ack", "", 1), port);
    reports.wait_state(call, INV_STATE_CONFIRMED);
    feed_from_microphone(call);
    ASSERT_GT(before.count_during(kRtpWindow), 0);

    const std::string to_offered = peer_sdp(offered.port(), "0 101");
    const std::string plain_reinvite = dialog.request("INVITE", "move-len", to_offered, 50);
    const std::string first_via = header_lines(plain_reinvite, "Via")[0] + "\r\n";
    const std::string long_via = "Via: SIP/2.0/UDP 127.0.0.1:5999;branch=z9hG4bKpad";
    const std::string padding(1990 - plain_reinvite.size() - long_via.size() - 2, 'x');
    struct Case {
        const char* what;
        std::string reinvite;
        int expected;
    };
    const Case cases[] = {
        {"media to a group", dialog.request("INVITE", "move-g1", edited(to_offered, "IN IP4 127.0.0.1\r\nt", "IN IP4 224.0.0.1\r\nt"), 10), 488},
        {"media to a group with a TTL", dialog.request("INVITE", "move-g2", edited(to_offered, "IN IP4 127.0.0.1\r\nt", "IN IP4 239.1.2.3/16\r\nt"), 20), 488},
        {"no port left for RTCP", dialog.request("INVITE", "move-p", peer_sdp(65535, "0 101"), 30), 488},
        {"answer too long to send", edited(plain_reinvite, first_via, first_via + long_via + padding + "\r\n"), 513},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peer.send(c.reinvite, port);
        const std::string answer = answer_to("INVITE");
        EXPECT_EQ(status_code(answer), c.expected) << answer;
        // The ACK of a final error belongs to the INVITE's transaction: its branch, its CSeq.
        std::string ack = edited(c.reinvite, "INVITE " + engine_uri(), "ACK " + engine_uri());
        ack = edited(ack, " INVITE\r\n", " ACK\r\n");
        peer.send(ack.substr(0, ack.find("Content-Type:")) + "Content-Length: 0\r\n\r\n", port);
        EXPECT_GT(before.count_during(kRtpWindow), 0);
        EXPECT_EQ(offered.count_during(kRtpWindow), 0);
        EXPECT_TRUE(call_is_active(call));
    }
    peer.send(dialog.request("INVITE", "move-ok", to_offered, 60), port);
    EXPECT_EQ(status_code(answer_to("INVITE")), 200);
    peer.send(dialog.request("ACK", "move-ok-ack", "", 60), port);
    EXPECT_GT(offered.count_during(kRtpWindow), 0);
}

// An RTCP address the phone cannot send to is ignored: the call is answered and has its audio.
TEST_F(CallSignallingTest, UnusableRtcpAddressCostsNoAudio) {
    const char* rtcp_lines[] = {
        "a=rtcp:6001 IN IP4 rtcp.example.test\r\n",
        "a=rtcp:6001 IN IP4 239.1.2.3\r\n",
        "a=rtcp:6001 IN IP6 ::1\r\n",
    };
    int round = 0;
    for (const char* line : rtcp_lines) {
        SCOPED_TRACE(line);
        reports.clear();
        RtpSink media;
        PeerDialog dialog;
        const std::string id = "rtcp-" + std::to_string(++round);
        const CallId call = incoming_call(id, 200, &dialog, peer_sdp(media.port(), "0 101", line));
        peer.send(dialog.request("ACK", id + "-ack", "", 1), port);
        reports.wait_state(call, INV_STATE_CONFIRMED);
        EXPECT_EQ(reports.wait_media(call, CALL_MEDIA_ACTIVE).call, call);
        feed_from_microphone(call);
        EXPECT_GT(media.count_during(kRtpWindow), 0);
        ASSERT_EQ(call_hangup(call, 0), SUCCESS);
        const std::string bye = receive_starting(peer, "BYE ");
        peer.send(respond(bye, 200, "OK", peer.port()), port);
        reports.wait_state(call, INV_STATE_DISCONNECTED);
    }
}

TEST_F(CallSignallingTest, RequestsThatDoNotFitTheCallAreRefused) {
    CallId call = INVALID_ID;
    ASSERT_EQ(call_make_call(acc, peer_uri(), 0, nullptr, &call), SUCCESS);
    receive_starting(peer, "INVITE ");
    EXPECT_EQ(call_reinvite(call, true), E_INVALID_OP);  // not established
    EXPECT_EQ(call_set_hold(call), E_INVALID_OP);
    EXPECT_EQ(call_answer(call, 200), E_INVALID_OP);  // our own call
    EXPECT_EQ(call_dial_dtmf(call, "r"), E_INVALID_DTMF);
    EXPECT_EQ(call_dial_dtmf(call, "1x"), E_INVALID_DTMF);
    EXPECT_EQ(call_make_call(acc, "not a uri", 0, nullptr, nullptr), E_INVALID_ARG);
    EXPECT_EQ(call_make_call(acc + 5, peer_uri(), 0, nullptr, nullptr), E_NOT_FOUND);
    EXPECT_EQ(call_hangup(INVALID_ID, 0), E_INVALID_OP);
}

TEST_F(CallSignallingTest, SeventeenthCallIsRefused) {
    std::vector<CallId> calls;
    for (int i = 0; i < 16; ++i) {
        CallId call = INVALID_ID;
        ASSERT_EQ(call_make_call(acc, peer_uri(), 0, nullptr, &call), SUCCESS) << i;
        calls.push_back(call);
    }
    EXPECT_EQ(call_get_count(), 16u);
    EXPECT_EQ(call_make_call(acc, peer_uri(), 0, nullptr, nullptr), E_TOO_MANY);

    std::vector<std::string> logged;
    configure_log(LogSettings{5, 0, ""});
    set_log_sink([&](int, const std::string& line) { logged.push_back(line); });
    peer.send(invite_from_peer("over", peer_sdp(kPeerRtpPort, "0"), "over"), port);
    EXPECT_EQ(status_code(receive_starting(peer, "SIP/2.0 486")), 486);
    set_log_sink(nullptr);
    bool found = false;
    for (const auto& line : logged) {
        found |= line.find("Unable to accept incoming call (too many calls)") != std::string::npos;
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace sua::test
