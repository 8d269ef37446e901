/*
 * Runs a UDP SIP transaction layer on one worker thread on top of osip2. run_worker polls the
 * socket and an eventfd, serve_once reads datagrams, and receive decodes and checks each one.
 * dispatch then hands it to its transaction, to the ACK or stray-response handlers, to a stateless
 * answer, or to a new server transaction if the budget admits it, and pump runs the osip state
 * machines. osip calls back through plain functions that reach this object via g_impl, into
 * transmit, client_event, server_request and killed. Outgoing client requests first wait for name
 * lookups (start_client, lookup_done). Most public methods assert they run on the worker, and
 * other threads enter through post or run_on_worker, which queue under posted_lock and wake the
 * loop.
 */
#include "sua/sip/endpoint.h"

#include <sys/time.h>
#include <osip2/osip_time.h>
#include <osipparser2/osip_parser.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "sua/log.h"
#include "sua/sip/accepted_invites.h"
#include "sua/sip/dialog_message.h"
#include "sua/sip/message_builder.h"
#include "sua/sip/message_checks.h"
#include "sua/sip/sent_datagrams.h"
#include "sua/sip/server_budget.h"
#include "sua/sip/wire_codec.h"
#include "sua/thread_start.h"

namespace sua::sip {
namespace {

constexpr const char* kSender = "sip_endpoint";
// 64 times T1, the RFC 3261 length of Timers B and F; it bounds both client transactions and the
// lookups they wait for.
constexpr auto kDefaultTimeout = std::chrono::milliseconds(64 * DEFAULT_T1);
// Bounds how many datagrams one serve_once reads before it runs the timers, so a stream of packets
// cannot keep timers from firing.
constexpr int kDatagramsPerWake = 64;
// The Retry-After value of the 503 that refuse_busy sends when the budget admits no more server
// transactions.
constexpr const char* kRetryAfterSeconds = "5";

// "Request msg REGISTER/cseq=2" or "Response msg 200/REGISTER/cseq=2", as the TX/RX lines show it.
std::string describe(const osip_message_t* msg) {
    const std::string cseq = std::string(msg->cseq->method) + "/cseq=" + msg->cseq->number;
    if (MSG_IS_REQUEST(msg)) return "Request msg " + cseq;
    return "Response msg " + std::to_string(msg->status_code) + "/" + cseq;
}

// Where a response goes (RFC 3261 18.2.2 with RFC 3581): the received address, else the
// sent-by host, which the receive path left only where it is the source address; the port
// from rport when the sender asked for it, else the sent-by port.
bool response_destination(const osip_message_t* response, std::string* host, unsigned* port) {
    // Only the top Via counts; without one, or without a host in it, the caller sends nothing.
    osip_via_t* via = static_cast<osip_via_t*>(osip_list_get(&response->vias, 0));
    if (!via || !via->host) return false;
    osip_generic_param_t* received = nullptr;
    osip_generic_param_t* rport = nullptr;
    osip_via_param_get_byname(via, const_cast<char*>("received"), &received);
    osip_via_param_get_byname(via, const_cast<char*>("rport"), &rport);
    *host = received && received->gvalue ? received->gvalue : via->host;
    *port = parse_port(via->port).value_or(5060);
    if (rport && rport->gvalue) *port = parse_port(rport->gvalue).value_or(*port);
    return true;
}

// Parameter names compare without regard to case; a parameter with no name never matches.
bool is_param(const osip_generic_param_t* param, const char* name) {
    return param->gname && strcasecmp(param->gname, name) == 0;
}

// received and rport in the top Via are the receiver's to write (RFC 3261 18.2.1, RFC 3581):
// what the sender put there is dropped, and the source address and port written instead.
void stamp_source(osip_message_t* request, const Peer& source) {
    osip_via_t* via = static_cast<osip_via_t*>(osip_list_get(&request->vias, 0));
    bool wants_rport = false;
    // The index only advances past a kept parameter, because removing one moves the next into the
    // same slot.
    for (int index = 0; index < osip_list_size(&via->via_params);) {
        auto* param = static_cast<osip_generic_param_t*>(osip_list_get(&via->via_params, index));
        const bool rport = is_param(param, "rport");
        if (!rport && !is_param(param, "received")) {
            ++index;
            continue;
        }
        // An rport the sender sent with a value of its own also counts as asking for one; its
        // value is replaced.
        wants_rport |= rport;
        osip_list_remove(&via->via_params, index);
        osip_generic_param_free(param);
    }
    if (std::strcmp(via->host, source.host.c_str()) != 0)
        osip_via_set_received(via, osip_strdup(source.host.c_str()));
    if (wants_rport)
        osip_via_param_add(via, osip_strdup("rport"), osip_strdup(std::to_string(source.port).c_str()));
}

// Empty when the message has no To header or no To tag.
std::string to_tag_of(const osip_message_t* message) {
    osip_generic_param_t* tag = nullptr;
    if (message->to) osip_to_get_tag(message->to, &tag);
    return tag && tag->gvalue ? tag->gvalue : "";
}

// Only client contexts hold a destination; each call gets its own copy of the address, which the
// state machine keeps.
void set_destination(osip_transaction_t* tr, const std::string& address, int port) {
    if (tr->ict_context) osip_ict_set_destination(tr->ict_context, osip_strdup(address.c_str()), port);
    if (tr->nict_context) osip_nict_set_destination(tr->nict_context, osip_strdup(address.c_str()), port);
}

// An armed osip timer holds the time it fires; -1 seconds marks one that is not armed.
void expire(timeval* timer) {
    // A fire time just after the epoch is in the past, so the next timer execution fires this
    // timer.
    if (timer->tv_sec != -1) *timer = timeval{0, 1};
}

// Forces every armed timer of a transaction, client or server, to fire on the next timer run;
// expire_transaction_timers uses it.
void expire_timers_of(osip_transaction_t* tr) {
    if (osip_ict_t* ict = tr->ict_context) {
        for (timeval* timer : {&ict->timer_a_start, &ict->timer_b_start, &ict->timer_d_start}) expire(timer);
    }
    if (osip_nict_t* nict = tr->nict_context) {
        for (timeval* timer : {&nict->timer_e_start, &nict->timer_f_start, &nict->timer_k_start}) expire(timer);
    }
    if (osip_ist_t* ist = tr->ist_context) {
        for (timeval* timer : {&ist->timer_g_start, &ist->timer_h_start, &ist->timer_i_start}) expire(timer);
    }
    if (osip_nist_t* nist = tr->nist_context) expire(&nist->timer_j_start);
}

bool is_server(const osip_transaction_t* tr) { return tr->ctx_type == IST || tr->ctx_type == NIST; }

// An INVITE server transaction whose last response was a 2xx. killed records its INVITE in
// accepted, whose absorbs check in dispatch then drops later copies of that INVITE.
bool answered_with_2xx(const osip_transaction_t* tr) {
    return tr->ctx_type == IST && tr->orig_request && tr->last_response &&
           MSG_IS_STATUS_2XX(tr->last_response);
}

// Every request that leaves names the engine, also those the transaction layer builds itself
// (the ACK of a refused INVITE); a request that already names one keeps it.
void stamp_user_agent(osip_message_t* msg, const std::string& user_agent) {
    // Nothing is stamped when no user agent is configured, or on responses.
    if (user_agent.empty() || !MSG_IS_REQUEST(msg)) return;
    osip_header_t* present = nullptr;
    if (osip_message_get_user_agent(msg, 0, &present) >= 0) return;
    osip_message_set_user_agent(msg, user_agent.c_str());
}

// What tells a request from another for an answer given without a transaction: a repetition
// has the same.
std::string stateless_key(const osip_message_t& request) {
    // A retransmission repeats the Via branch, sent-by, Call-ID, CSeq number and From tag, so it
    // yields the same key; '|' separates the fields.
    return top_via_branch(request) + "|" + top_via_sent_by(request) + "|" + call_id_of(request) + "|" +
           request.cseq->number + "|" + header_tag(request.from);
}

// The same To tag for every repetition of a request (RFC 3261 8.2.7).
std::string stateless_tag(const std::string& key) {
    // 16 hex digits plus the terminating zero; %016zx pads the hash with zeros, and the same key
    // always gives the same tag within the process.
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016zx", std::hash<std::string>{}(key));
    return tag;
}

bool has_to_tag(const osip_message_t* request) {
    osip_generic_param_t* tag = nullptr;
    // Reads the tag straight from the To parameters; callers reach it only with a To header
    // present.
    osip_generic_param_get_byname(&request->to->gen_params, const_cast<char*>("tag"), &tag);
    return tag && tag->gvalue;
}

// A 2xx reaching an INVITE client transaction that an error response already completed comes
// from a second callee behind a forking proxy. osip drops it there; it goes to the calls as a
// response of no transaction instead, so that its dialog is acknowledged and ended.
bool answers_completed_invite(osip_t* osip, osip_event_t* event) {
    // Only 2xx responses can take this path.
    if (!MSG_IS_RESPONSE(event->sip) || !MSG_IS_STATUS_2XX(event->sip)) return false;
    const osip_transaction_t* tr = osip_transaction_find(&osip->osip_ict_transactions, event);
    // ICT_COMPLETED means a final non-2xx response has already ended the INVITE on the client
    // side.
    return tr && tr->state == ICT_COMPLETED;
}

}  // namespace

// Holds all endpoint state. Every member except posted, posted_lock, worker_id, stopping and
// wake_fd is used only on the worker, or before start and after shutdown.
class Endpoint::Impl {
public:
    explicit Impl(Endpoint& owner) : owner_(owner) {}

    EndpointSettings settings;
    TransportConfig transport_config;
    osip_t* osip = nullptr;
    UdpTransport transport;
    TimerQueue timers;
    std::map<std::string, RequestHandler> handlers;
    StrayHandler ack_handler;
    StrayHandler stray_response_handler;
    std::function<std::string()> options_body;
    // Maps a printed message to the enciphered datagram first sent for it, so identical text goes
    // out as identical bytes.
    SentDatagrams sent;
    // The printed answers given lately without a transaction, by stateless_key of their request.
    SentDatagrams stateless_answers;
    AcceptedInvites accepted;
    // Admits or refuses new server transactions by their Need and source host, and counts them
    // until closed.
    ServerBudget budget;
    std::optional<std::chrono::milliseconds> server_linger;
    // Callbacks of client transactions by id; an entry goes away at the first final status.
    std::map<TransactionId, ClientCallback> clients;
    // Every transaction this endpoint opened, client or server, by id; send_response and
    // lookup_done find theirs here.
    std::map<TransactionId, osip_transaction_t*> live;
    // Client transactions whose destination is a name being looked up.
    struct Unresolved {
        osip_event_t* first;  // the request, added to the transaction once it has an address
        // The destination port, kept for set_destination once the lookup answers.
        int port;
        // Fires lookup_done with 408 when the lookup outlasts the timeout; cancelled when the
        // lookup ends first.
        TimerId deadline;
    };
    std::map<TransactionId, Unresolved> unresolved;
    NameResolver resolver;
    // Tells whether a request carrying a To tag belongs to a known dialog; when unset, no request
    // does.
    std::function<bool(const osip_message_t&)> dialog_matcher;
    // Transactions already removed from osip but not yet freed, because a state machine may still
    // be walking them.
    std::vector<osip_transaction_t*> dead;
    std::vector<std::function<void()>> shutdown_hooks;
    // Length of Timers B and F of new client transactions, and of the wait for their lookups.
    std::chrono::milliseconds timeout = kDefaultTimeout;
    // pumping is set while pump runs the state machines; pump_again asks that running loop for one
    // more round.
    bool pumping = false;
    bool pump_again = false;

    std::mutex posted_lock;
    // Actions from any thread, run in order on the worker by flush_posted.
    std::deque<std::function<void()>> posted;

    std::thread worker;
    std::atomic<std::thread::id> worker_id{};  // default while no worker runs
    // Ends the run_worker loop at its next check.
    std::atomic<bool> stopping{false};
    // Eventfd that interrupts the worker's poll; -1 while no worker runs, and then wake does
    // nothing.
    int wake_fd = -1;

    Status transmit(osip_message_t* msg, const std::string& host, unsigned port);
    Status transmit_printed(const std::string& printed, const std::string& what, const std::string& host, unsigned port);
    void receive(char* buffer, size_t length, const Peer& source);
    void refuse(osip_event_t* event, const MessageFault& fault, const Peer& source);
    void start_client(osip_transaction_t* tr, osip_event_t* first);
    void lookup_done(TransactionId tsx, const std::optional<std::string>& address, int failure);
    void after_lookup(const std::string& host, std::function<void(const std::string&)> action);
    osip_message_t* replacement_answer(const osip_message_t* request, osip_message_t* response, Status failure);
    void abandon(osip_transaction_t* tr, int status);
    std::list<osip_transaction_t*> all_transactions();
    void dispatch(osip_event_t* event, const Peer& source);
    void pump();
    void free_dead();
    void client_event(osip_transaction_t* tr, int status, const osip_message_t* response);
    void server_request(osip_transaction_t* tr, const osip_message_t* request);
    osip_message_t* unhandled_answer(const osip_message_t* request, const std::string& to_tag);
    bool answers_without_transaction(const osip_message_t* request) const;
    void answer_statelessly(const osip_message_t* request);
    bool cancels_live_invite(const osip_message_t& cancel) const;
    ServerBudget::Need need_of(const osip_message_t& request) const;
    void open_server(osip_transaction_t* tr, ServerBudget::Need need, const Peer& source);
    void refuse_busy(const osip_message_t* request);
    void send_answer(osip_message_t* response);
    void killed(osip_transaction_t* tr);
    void install_osip_callbacks();
    void end_all_transactions();
    void wake();
    void run_worker();
    int sleep_ms();
    void serve_once(bool readable);
    void flush_posted();

private:
    Endpoint& owner_;
};

namespace {

// osip2 calls back through plain functions; the endpoint is one per process.
Endpoint::Impl* g_impl = nullptr;
Endpoint::Impl& impl_of_instance() { return *g_impl; }

// Requests go to the transaction's destination (port 5060 when none is given); responses ignore it
// and go where their top Via points. -1 reports a failed send to osip.
int on_send(osip_transaction_t*, osip_message_t* msg, char* host, int port, int) {
    std::string dest_host = host ? host : "";
    unsigned dest_port = port > 0 ? static_cast<unsigned>(port) : 5060;
    if (MSG_IS_RESPONSE(msg) && !response_destination(msg, &dest_host, &dest_port)) return -1;
    return impl_of_instance().transmit(msg, dest_host, dest_port) == SUCCESS ? 0 : -1;
}

void on_client_response(int, osip_transaction_t* tr, osip_message_t* msg) {
    // Every provisional and final response of an INVITE or non-INVITE client transaction reaches
    // the client's callback with its status.
    impl_of_instance().client_event(tr, msg->status_code, msg);
}

void on_client_timeout(int, osip_transaction_t* tr, osip_message_t*) {
    // A client timeout is reported as 408 with no response.
    impl_of_instance().client_event(tr, 408, nullptr);
}

// osip ends the transaction after this report.
void on_transport_error(int type, osip_transaction_t* tr, int) {
    // Client transport failures reach the waiting client as 503; server-side ones are only logged.
    if (type == OSIP_ICT_TRANSPORT_ERROR || type == OSIP_NICT_TRANSPORT_ERROR) {
        impl_of_instance().client_event(tr, 503, nullptr);
        return;
    }
    // Names the last response when one was sent, else the request, for the log line.
    const osip_message_t* answer = tr->last_response ? tr->last_response : tr->orig_request;
    log_write(2, kSender, "Unable to send %s: transport error; transaction ended", describe(answer).c_str());
}

void on_server_request(int, osip_transaction_t* tr, osip_message_t* msg) {
    impl_of_instance().server_request(tr, msg);
}

void on_kill(int, osip_transaction_t* tr) { impl_of_instance().killed(tr); }

}  // namespace

// Registers for the response, timeout, request, kill and transport-error events of all four
// transaction kinds; other osip events have no callback.
void Endpoint::Impl::install_osip_callbacks() {
    osip_set_cb_send_message(osip, &on_send);
    for (int type : {OSIP_ICT_STATUS_1XX_RECEIVED, OSIP_ICT_STATUS_2XX_RECEIVED,
                     OSIP_ICT_STATUS_3XX_RECEIVED, OSIP_ICT_STATUS_4XX_RECEIVED,
                     OSIP_ICT_STATUS_5XX_RECEIVED, OSIP_ICT_STATUS_6XX_RECEIVED,
                     OSIP_NICT_STATUS_1XX_RECEIVED, OSIP_NICT_STATUS_2XX_RECEIVED,
                     OSIP_NICT_STATUS_3XX_RECEIVED, OSIP_NICT_STATUS_4XX_RECEIVED,
                     OSIP_NICT_STATUS_5XX_RECEIVED, OSIP_NICT_STATUS_6XX_RECEIVED})
        osip_set_message_callback(osip, type, &on_client_response);
    osip_set_message_callback(osip, OSIP_ICT_STATUS_TIMEOUT, &on_client_timeout);
    osip_set_message_callback(osip, OSIP_NICT_STATUS_TIMEOUT, &on_client_timeout);
    for (int type : {OSIP_IST_INVITE_RECEIVED, OSIP_NIST_REGISTER_RECEIVED, OSIP_NIST_BYE_RECEIVED,
                     OSIP_NIST_OPTIONS_RECEIVED, OSIP_NIST_INFO_RECEIVED, OSIP_NIST_CANCEL_RECEIVED,
                     OSIP_NIST_NOTIFY_RECEIVED, OSIP_NIST_SUBSCRIBE_RECEIVED,
                     OSIP_NIST_UNKNOWN_REQUEST_RECEIVED})
        osip_set_message_callback(osip, type, &on_server_request);
    for (int type : {OSIP_ICT_KILL_TRANSACTION, OSIP_IST_KILL_TRANSACTION,
                     OSIP_NICT_KILL_TRANSACTION, OSIP_NIST_KILL_TRANSACTION})
        osip_set_kill_transaction_callback(osip, type, &on_kill);
    for (int type : {OSIP_ICT_TRANSPORT_ERROR, OSIP_IST_TRANSPORT_ERROR,
                     OSIP_NICT_TRANSPORT_ERROR, OSIP_NIST_TRANSPORT_ERROR})
        osip_set_transport_error_callback(osip, type, &on_transport_error);
}

// Sends to an address, or to a name already looked up: names are never looked up here.
Status Endpoint::Impl::transmit(osip_message_t* msg, const std::string& host, unsigned port) {
    // Stamped before printing so that the User-Agent is part of the printed bytes and of the
    // remembered datagram.
    stamp_user_agent(msg, settings.user_agent);
    std::string printed;
    const Status printable = print_message(msg, &printed);
    if (printable != SUCCESS) return printable;
    return transmit_printed(printed, describe(msg), host, port);
}

Status Endpoint::Impl::transmit_printed(const std::string& printed, const std::string& what, const std::string& host,
                                        unsigned port) {
    // known only answers for addresses and names already looked up; an unknown name fails with
    // E_NOT_FOUND and nothing is sent.
    const std::optional<std::string> address = resolver.known(host);
    if (!address) return E_NOT_FOUND;
    // A retransmission goes out as the bytes sent the first time, enciphered and logged once.
    if (const std::string* resent = sent.find(printed))
        return transport.send_to(*address, port, resent->data(), resent->size());
    // Enciphered once and remembered under the printed text, so later identical text resends these
    // exact bytes.
    const std::string datagram = encipher_printed(printed);
    sent.remember(printed, datagram);
    if (settings.msg_logging) {
        log_write(4, kSender, "TX %d bytes %s to %s %s:%d:\n%.*s\n--end msg--",
                  static_cast<int>(datagram.size()), what.c_str(), "UDP", address->c_str(),
                  static_cast<int>(port), static_cast<int>(datagram.size()), datagram.data());
    }
    return transport.send_to(*address, port, datagram.data(), datagram.size());
}

void Endpoint::Impl::receive(char* buffer, size_t length, const Peer& source) {
    // A parse error is logged with its text; other outcomes that are not a message are dropped
    // silently.
    const Decoded decoded = decode_datagram(buffer, length);
    if (decoded.outcome == Decoded::PARSE_ERROR) {
        log_write(1, kSender, "Error processing %d bytes packet from %s %s:%d %.*s:\n%.*s\n-- end of packet.",
                  static_cast<int>(length), "UDP", source.host.c_str(), static_cast<int>(source.port),
                  static_cast<int>(decoded.error.size()), decoded.error.data(),
                  static_cast<int>(decoded.text_length), decoded.text);
        return;
    }
    if (decoded.outcome != Decoded::MESSAGE) return;
    osip_message_t* msg = decoded.event->sip;
    if (settings.msg_logging) {
        log_write(4, kSender, "RX %d bytes %s from %s %s:%d:\n%.*s\n--end msg--",
                  static_cast<int>(length), describe(msg).c_str(), "UDP", source.host.c_str(),
                  static_cast<int>(source.port), static_cast<int>(decoded.text_length), decoded.text);
    }
    // Checked before anything else touches the message, so a faulty message never reaches a
    // transaction.
    if (const std::optional<MessageFault> fault = find_fault(*msg)) {
        refuse(decoded.event, *fault, source);
        return;
    }
    // Only requests get the source stamped into their top Via, which is where the answers to them
    // will be sent.
    if (MSG_IS_REQUEST(msg)) stamp_source(msg, source);
    dispatch(decoded.event, source);
}

// A message that breaks the rules leaves no state behind: a request is answered where it
// came from, outside any transaction; a response is dropped.
void Endpoint::Impl::refuse(osip_event_t* event, const MessageFault& fault, const Peer& source) {
    osip_message_t* msg = event->sip;
    log_write(2, kSender, "Refusing %s from %s:%d: bad %s", describe(msg).c_str(), source.host.c_str(),
              static_cast<int>(source.port), fault.what.c_str());
    // An ACK is never answered; any other faulty request gets the fault's status.
    if (MSG_IS_REQUEST(msg) && !MSG_IS_ACK(msg)) {
        if (osip_message_t* answer = build_response(msg, fault.status)) {
            // Sent to the source address and port, not where the Via points.
            transmit(answer, source.host, source.port);
            osip_message_free(answer);
        }
    }
    // refuse owns the event and frees it on every path.
    osip_event_free(event);
}

// A client transaction starts once its destination is an address. A name is looked up off
// the worker first, and the transaction waits for it, bounded by its timeout.
void Endpoint::Impl::start_client(osip_transaction_t* tr, osip_event_t* first) {
    char* host = nullptr;
    int port = 0;
    // The destination is read back from the transaction that osip_transaction_init built for the
    // request.
    osip_transaction_get_destination(tr, &host, &port);
    const std::string name = host ? host : "";
    // An address, or a name already looked up, starts the transaction at once.
    if (const std::optional<std::string> address = resolver.known(name)) {
        set_destination(tr, *address, port);
        osip_transaction_add_event(tr, first);
        pump();
        return;
    }
    const TransactionId tsx = tr->transactionid;
    // After the timeout the deadline ends the wait and reports 408.
    const TimerId deadline = timers.schedule(timeout, [this, tsx] { lookup_done(tsx, std::nullopt, 408); });
    unresolved[tsx] = Unresolved{first, port, deadline};
    // The resolver may answer on another thread, so its result is posted to the worker; an answer
    // without an address is reported as 503.
    auto hand_back = [this, tsx](const std::optional<std::string>& address) {
        owner_.post([this, tsx, address] { lookup_done(tsx, address, 503); });
    };
    // A lookup that cannot start fails through the same posted path, so lookup_done never runs
    // from inside start_client.
    if (!resolver.resolve(name, hand_back)) hand_back(std::nullopt);
}

void Endpoint::Impl::lookup_done(TransactionId tsx, const std::optional<std::string>& address, int failure) {
    auto waiting = unresolved.find(tsx);
    auto tr = live.find(tsx);
    // Whichever of the deadline and the lookup answer comes first wins; the later one finds no
    // entry and returns, as it does when the transaction has already ended.
    if (waiting == unresolved.end() || tr == live.end()) return;
    const Unresolved pending = waiting->second;
    unresolved.erase(waiting);
    // Cancelling is also harmless when it is the deadline itself that is running.
    timers.cancel(pending.deadline);
    if (address) {
        set_destination(tr->second, *address, pending.port);
        osip_transaction_add_event(tr->second, pending.first);
        pump();
        return;
    }
    log_write(2, kSender, "No address for the destination of %s", describe(pending.first->sip).c_str());
    // The request was never handed to osip, so it is freed here. abandon reports 408 after the
    // deadline or 503 after a failed lookup.
    osip_event_free(pending.first);
    abandon(tr->second, failure);
}

// Runs action with the address of host on the worker, once a lookup off the worker found it.
void Endpoint::Impl::after_lookup(const std::string& host, std::function<void(const std::string&)> action) {
    // Both action and host are copied into the posted call; a failed lookup is only logged.
    auto hand_back = [this, host, action](const std::optional<std::string>& address) {
        owner_.post([this, host, action, address] {
            if (address) action(*address);
            else log_write(2, kSender, "No address for %s", host.c_str());
        });
    };
    if (!resolver.resolve(host, hand_back)) hand_back(std::nullopt);
}

// The answer to send instead of one too long for the transport (RFC 3261 21.5.14): a bare
// 513, or nothing when even that does not fit.
osip_message_t* Endpoint::Impl::replacement_answer(const osip_message_t* request, osip_message_t* response,
                                                   Status failure) {
    log_write(2, kSender, "Unable to send %s: %s", describe(response).c_str(),
              failure == E_MSG_TOO_LONG ? "message too long" : "message cannot be printed");
    // The tag is kept so that the 513 carries the same To tag as the answer it replaces.
    const std::string tag = to_tag_of(response);
    osip_message_free(response);
    // Only a response that is too long gets a replacement, and only when the request is known;
    // other failures return nothing.
    if (failure != E_MSG_TOO_LONG || !request) return nullptr;
    osip_message_t* bare = build_response(request, 513, tag);
    std::string probe;
    // Printing the 513 proves it fits; the printed text itself is discarded.
    if (bare && print_message(bare, &probe) == SUCCESS) return bare;
    if (bare) osip_message_free(bare);
    log_write(2, kSender, "No answer fits %s", describe(request).c_str());
    return nullptr;
}

void Endpoint::Impl::dispatch(osip_event_t* event, const Peer& source) {
    osip_message_t* msg = event->sip;
    // A 2xx to a completed INVITE skips the transaction match. On a match the transaction owns the
    // event from then on.
    if (!answers_completed_invite(osip, event) && osip_find_transaction_and_add_event(osip, event) == OSIP_SUCCESS) {
        pump();
        return;
    }
    // Responses matching no transaction are dropped, except a 2xx to an INVITE, which also goes to
    // the stray-response handler first.
    if (MSG_IS_RESPONSE(msg)) {
        const bool invite_2xx = MSG_IS_STATUS_2XX(msg) && std::strcmp(msg->cseq->method, "INVITE") == 0;
        if (invite_2xx && stray_response_handler) stray_response_handler(msg, source);
        osip_event_free(event);
        return;
    }
    // An ACK matching no transaction, such as the ACK of a 2xx, goes to the ACK handler and is
    // then freed.
    if (MSG_IS_ACK(msg)) {
        if (ack_handler) ack_handler(msg, source);
        osip_event_free(event);
        return;
    }
    if (accepted.absorbs(*msg)) {
        osip_event_free(event);
        return;
    }
    if (answers_without_transaction(msg)) {
        answer_statelessly(msg);
        osip_event_free(event);
        return;
    }
    // The budget is checked before any transaction exists; a refused request gets a 503 with
    // Retry-After and leaves no state.
    const ServerBudget::Need need = need_of(*msg);
    if (!budget.admits(need, source.host)) {
        refuse_busy(msg);
        osip_event_free(event);
        return;
    }
    osip_transaction_t* tr = osip_create_transaction(osip, event);
    // When osip cannot create a transaction the request is dropped unanswered.
    if (!tr) {
        osip_event_free(event);
        return;
    }
    // Registered in live before the first event runs, so a handler that answers through
    // send_response from inside pump finds the transaction.
    open_server(tr, need, source);
    osip_transaction_add_event(tr, event);
    pump();
}

// Runs the state machines until no event is left. Handlers may send (and so add events)
// from inside; those are picked up by another round instead of a nested run.
void Endpoint::Impl::pump() {
    // A nested call only asks the running loop for one more round.
    if (pumping) {
        pump_again = true;
        return;
    }
    pumping = true;
    do {
        pump_again = false;
        osip_ict_execute(osip);
        osip_ist_execute(osip);
        osip_nict_execute(osip);
        osip_nist_execute(osip);
    } while (pump_again);
    pumping = false;
    // Freed only after the state machines stop, because abandon may run from their callbacks while
    // osip still walks the transaction.
    free_dead();
}

void Endpoint::Impl::free_dead() {
    std::vector<osip_transaction_t*> ended;
    // Swapping leaves dead empty before anything is freed.
    ended.swap(dead);
    for (osip_transaction_t* tr : ended) osip_transaction_free(tr);
}

void Endpoint::Impl::client_event(osip_transaction_t* tr, int status, const osip_message_t* response) {
    auto found = clients.find(tr->transactionid);
    // Server transactions, and clients that already had a final status, have no entry and are
    // ignored.
    if (found == clients.end()) return;
    ClientCallback callback = found->second;
    // The entry goes before the callback runs, so a final status reaches a callback once;
    // provisional ones keep it.
    if (status >= 200) clients.erase(found);
    if (callback) callback(ClientEvent{status, response});
}

void Endpoint::Impl::server_request(osip_transaction_t* tr, const osip_message_t* request) {
    // Handlers are found by exact method name; an empty handler counts as none.
    auto handler = handlers.find(request->sip_method);
    if (handler != handlers.end() && handler->second) {
        handler->second(tr->transactionid, request);
        return;
    }
    if (osip_message_t* response = unhandled_answer(request, "")) owner_.send_response(tr->transactionid, response);
}

// RFC 5057: 481 would end the dialog at some peers, so it is kept for requests of none.
osip_message_t* Endpoint::Impl::unhandled_answer(const osip_message_t* request, const std::string& to_tag) {
    // 501 unless a rule below applies. For example, a BYE whose To tag matches a known dialog but
    // has no handler gets 501, and the same BYE with an unknown tag gets 481.
    int code = 501;
    const bool in_dialog = has_to_tag(request) && dialog_matcher && dialog_matcher(*request);
    // OPTIONS gets 200, and a CANCEL that reaches here gets 481.
    if (std::strcmp(request->sip_method, "OPTIONS") == 0) code = 200;
    else if (std::strcmp(request->sip_method, "CANCEL") == 0) code = 481;
    else if (has_to_tag(request) && !in_dialog) code = 481;
    osip_message_t* response = build_response(request, code, to_tag);
    if (!response) return nullptr;
    osip_message_set_allow(response, "INVITE, ACK, BYE, CANCEL, OPTIONS");
    if (code == 200) {
        osip_message_set_accept(response, "application/sdp");
        // The OPTIONS body comes from the provider, when one is set.
        if (options_body) set_body(response, "application/sdp", options_body());
    }
    return response;
}

// An OPTIONS changes nothing, so it is answered without a transaction (RFC 3261 8.2.7) and a
// flood of them leaves no state behind. A repetition of one answered lately gets the same answer.
bool Endpoint::Impl::answers_without_transaction(const osip_message_t* request) const {
    // A registered OPTIONS handler, even an empty one, sends OPTIONS through a transaction
    // instead.
    return std::strcmp(request->sip_method, "OPTIONS") == 0 && !handlers.count("OPTIONS");
}

void Endpoint::Impl::answer_statelessly(const osip_message_t* request) {
    const std::string key = stateless_key(*request);
    // A repetition resends the kept text; transmit_printed then finds it in sent and resends the
    // same datagram.
    if (const std::string* kept = stateless_answers.find(key)) {
        // The request's Via, stamped with its source, is the answer's.
        std::string host;
        unsigned port = 0;
        // The request's own Via can be used because receive already stamped received and rport
        // into it.
        if (response_destination(request, &host, &port)) transmit_printed(*kept, "repeated answer", host, port);
        return;
    }
    osip_message_t* response = unhandled_answer(request, stateless_tag(key));
    std::string printed;
    // A request for which no response could be built counts as unprintable and ends with nothing
    // sent.
    const Status printable = response ? print_message(response, &printed) : E_INVALID_ARG;
    // An unprintable answer becomes a 513 or nothing at all.
    if (printable != SUCCESS && response) response = replacement_answer(request, response, printable);
    if (!response) return;
    // Only an answer printed as built is kept for repetitions; a 513 replacement is built again
    // each time.
    if (printable == SUCCESS) stateless_answers.remember(key, printed);
    send_answer(response);
}

// RFC 3261 9.2: the CANCEL of an INVITE carries the INVITE's top Via.
bool Endpoint::Impl::cancels_live_invite(const osip_message_t& cancel) const {
    // A linear scan of the INVITE server transactions, matching top Via branch, sent-by and
    // Call-ID.
    const std::string branch = top_via_branch(cancel);
    const std::string sent_by = top_via_sent_by(cancel);
    const std::string call_id = call_id_of(cancel);
    for (int index = 0; index < osip_list_size(&osip->osip_ist_transactions); ++index) {
        const auto* tr = static_cast<const osip_transaction_t*>(osip_list_get(&osip->osip_ist_transactions, index));
        const osip_message_t* invite = tr->orig_request;
        if (invite && top_via_branch(*invite) == branch && top_via_sent_by(*invite) == sent_by &&
            call_id_of(*invite) == call_id)
            return true;
    }
    return false;
}

ServerBudget::Need Endpoint::Impl::need_of(const osip_message_t& request) const {
    // A CANCEL of a live INVITE helps end a transaction; any other CANCEL is Fresh.
    if (MSG_IS_CANCEL(&request))
        return cancels_live_invite(request) ? ServerBudget::Need::Ending : ServerBudget::Need::Fresh;
    // A request with no To tag, no matcher, or no matching dialog is Fresh; a matched BYE is
    // Ending and other matched requests are InDialog.
    if (!has_to_tag(&request) || !dialog_matcher || !dialog_matcher(request)) return ServerBudget::Need::Fresh;
    return MSG_IS_BYE(&request) ? ServerBudget::Need::Ending : ServerBudget::Need::InDialog;
}

void Endpoint::Impl::open_server(osip_transaction_t* tr, ServerBudget::Need need, const Peer& source) {
    live[tr->transactionid] = tr;
    budget.opened(tr->transactionid, need, source.host);
    if (!server_linger) return;
    const int linger_ms = static_cast<int>(server_linger->count());
    if (osip_ist_t* ist = tr->ist_context) {
        ist->timer_h_length = linger_ms;
        ist->timer_i_length = linger_ms;
    }
    if (osip_nist_t* nist = tr->nist_context) nist->timer_j_length = linger_ms;
}

void Endpoint::Impl::refuse_busy(const osip_message_t* request) {
    // This 503 is sent outside any transaction and leaves no state behind.
    osip_message_t* response = build_response(request, 503);
    if (!response) return;
    osip_message_set_header(response, "Retry-After", kRetryAfterSeconds);
    send_answer(response);
}

// Sends an answer outside any transaction to where its Via points, and frees it.
void Endpoint::Impl::send_answer(osip_message_t* response) {
    std::string host;
    unsigned port = 0;
    // A missing Via or a failed send is only logged; the response is freed either way.
    if (!response_destination(response, &host, &port) || transmit(response, host, port) != SUCCESS)
        log_write(2, kSender, "Unable to send %s: transport error", describe(response).c_str());
    osip_message_free(response);
}

void Endpoint::Impl::killed(osip_transaction_t* tr) {
    // Recorded before abandon takes the transaction away.
    if (answered_with_2xx(tr)) accepted.accept(*tr->orig_request);
    // The 408 only reaches a client transaction whose callback still waits.
    abandon(tr, 408);
}

// Ends a transaction outside its state machine; a client still waiting hears `status`.
// Freed once no state machine runs.
void Endpoint::Impl::abandon(osip_transaction_t* tr, int status) {
    // Once removed from osip's lists, no further event can reach the transaction.
    osip_remove_transaction(osip, tr);
    live.erase(tr->transactionid);
    budget.closed(tr->transactionid);
    // Only a client still waiting for a final status hears `status`; send_response passes 0 for a
    // server transaction.
    if (clients.count(tr->transactionid)) client_event(tr, status, nullptr);
    dead.push_back(tr);
    // Freed at once outside pump; inside it, the transaction waits for free_dead at the end of the
    // run.
    if (!pumping) free_dead();
}

std::list<osip_transaction_t*> Endpoint::Impl::all_transactions() {
    // A copy of the four lists, so callers may remove transactions while they walk it.
    std::list<osip_transaction_t*> all;
    for (osip_list_t* list : {&osip->osip_ict_transactions, &osip->osip_ist_transactions,
                              &osip->osip_nict_transactions, &osip->osip_nist_transactions}) {
        for (int index = 0; index < osip_list_size(list); ++index)
            all.push_back(static_cast<osip_transaction_t*>(osip_list_get(list, index)));
    }
    return all;
}

void Endpoint::Impl::end_all_transactions() {
    // Transactions are freed directly, and clients still waiting are cleared without hearing
    // anything.
    for (osip_transaction_t* tr : all_transactions()) {
        osip_remove_transaction(osip, tr);
        osip_transaction_free(tr);
    }
    // The requests still waiting for a lookup were never given to osip, so they are freed here.
    for (auto& [tsx, pending] : unresolved) osip_event_free(pending.first);
    unresolved.clear();
    free_dead();
    clients.clear();
    live.clear();
    budget.clear();
    accepted.clear();
    sent.clear();
    stateless_answers.clear();
}

void Endpoint::Impl::wake() {
    if (wake_fd < 0) return;
    const uint64_t one = 1;
    // Adds one to the eventfd counter; several wakes before the poll returns make a single
    // wake-up.
    [[maybe_unused]] ssize_t written = write(wake_fd, &one, sizeof one);
}

void Endpoint::Impl::serve_once(bool readable) {
    // Reads up to kDatagramsPerWake datagrams, only when poll saw the socket readable, and stops
    // at the first failed receive.
    for (int i = 0; readable && i < kDatagramsPerWake; ++i) {
        char buffer[MAX_PACKET_LEN + 1];
        Peer source;
        const long length = transport.receive(buffer, MAX_PACKET_LEN, &source);
        if (length < 0) break;
        receive(buffer, static_cast<size_t>(length), source);
    }
    // The timers and retransmissions only queue events; pump runs them.
    osip_timers_ict_execute(osip);
    osip_timers_ist_execute(osip);
    osip_timers_nict_execute(osip);
    osip_timers_nist_execute(osip);
    osip_retransmissions_execute(osip);
    pump();
    // Our own timers run last, once osip's events have been handled.
    timers.run_due();
}

// Until the earliest transaction timer of osip or timer of ours; osip answers with a year
// when no transaction waits for one. New work from other threads comes with a wake-up.
int Endpoint::Impl::sleep_ms() {
    timeval osip_next{};
    osip_timers_gettimeout(osip, &osip_next);
    const auto until_osip = std::chrono::seconds(osip_next.tv_sec) + std::chrono::microseconds(osip_next.tv_usec);
    // Our own timers are asked how long to wait, given osip's wait.
    const auto next = timers.time_to_next(until_osip);
    // Rounded up so that poll never wakes early and spins: 0.4 ms waits 1 ms.
    const auto millis = std::chrono::ceil<std::chrono::milliseconds>(next).count();
    // Clamped because poll takes an int.
    return static_cast<int>(std::min<decltype(millis)>(millis, INT_MAX));
}

void Endpoint::Impl::run_worker() {
    // The worker sets its own id too; start has already set the same one.
    worker_id = std::this_thread::get_id();
    while (!stopping) {
        pollfd fds[2] = {{transport.fd(), POLLIN, 0}, {wake_fd, POLLIN, 0}};
        // Its result is unused: the revents decide what is served, and a timeout still runs the
        // timers.
        poll(fds, 2, sleep_ms());
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            // Draining the counter keeps the next poll from returning at once.
            [[maybe_unused]] ssize_t got = read(wake_fd, &count, sizeof count);
        }
        serve_once(fds[0].revents & POLLIN);
        // Posted actions run after each pass; the loop checks stopping only after that.
        flush_posted();
    }
}

void Endpoint::Impl::flush_posted() {
    // One action at a time is taken under the lock and run without it, so an action may post more
    // (they run in this same flush) and posters never wait for a running action.
    for (;;) {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> hold(posted_lock);
            if (posted.empty()) return;
            action = std::move(posted.front());
            posted.pop_front();
        }
        action();
    }
}

Endpoint& Endpoint::instance() {
    // One endpoint per process, built on first use.
    static Endpoint endpoint;
    return endpoint;
}

// g_impl lets the osip callbacks reach this instance.
Endpoint::Endpoint() : impl_(std::make_unique<Impl>(*this)) { g_impl = impl_.get(); }

Status Endpoint::init(const EndpointSettings& settings) {
    assert(on_worker());
    // A second init fails with E_INVALID_OP; a failed osip_init is reported as E_NO_MEMORY.
    if (impl_->osip) return E_INVALID_OP;
    if (osip_init(&impl_->osip) != OSIP_SUCCESS) return E_NO_MEMORY;
    impl_->settings = settings;
    impl_->install_osip_callbacks();
    return SUCCESS;
}

bool Endpoint::is_initialised() const { return impl_->osip != nullptr; }

Status Endpoint::open_transport(const TransportConfig& config) {
    assert(on_worker());
    if (!impl_->osip) return E_NOT_INITIALIZED;
    if (impl_->transport.is_open()) return E_INVALID_OP;
    const Status opened = impl_->transport.open(config.bound_addr, config.port);
    // The configuration is kept only when the socket opened.
    if (opened == SUCCESS) impl_->transport_config = config;
    return opened;
}

Status Endpoint::start() {
    if (!impl_->osip) return E_NOT_INITIALIZED;
    // A running worker makes start succeed without doing anything.
    if (impl_->worker.joinable()) return SUCCESS;
    // Non-blocking, so draining the counter in run_worker never blocks.
    impl_->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl_->wake_fd < 0) return E_UNKNOWN;
    impl_->stopping = false;
    impl_->worker = start_thread([this] { impl_->run_worker(); });
    // From here on the worker owns the endpoint, before it has run a single step.
    impl_->worker_id = impl_->worker.get_id();
    return SUCCESS;
}

void Endpoint::add_shutdown_hook(std::function<void()> hook) {
    assert(on_worker());
    impl_->shutdown_hooks.push_back(std::move(hook));
}

void Endpoint::shutdown() {
    if (!impl_->osip) return;
    std::vector<std::function<void()>> hooks;
    // Hooks are taken on the worker and then run on the calling thread while the worker still
    // runs.
    run_on_worker([&] { hooks.swap(impl_->shutdown_hooks); });
    // Last installed, first run: calls end before their accounts unregister.
    for (auto hook = hooks.rbegin(); hook != hooks.rend(); ++hook) (*hook)();
    if (impl_->worker.joinable()) {
        // stopping is set before the wake, so the woken loop sees it and ends.
        impl_->stopping = true;
        impl_->wake();
        impl_->worker.join();
        // With the default id, on_worker holds for any thread, so everything below runs on this
        // thread.
        impl_->worker_id = std::thread::id();
    }
    impl_->end_all_transactions();
    osip_release(impl_->osip);
    impl_->osip = nullptr;
    impl_->timers.clear();
    impl_->handlers.clear();
    impl_->ack_handler = nullptr;
    impl_->stray_response_handler = nullptr;
    impl_->dialog_matcher = nullptr;
    impl_->options_body = nullptr;
    impl_->transport.close();
    if (impl_->wake_fd >= 0) close(impl_->wake_fd);
    impl_->wake_fd = -1;
    impl_->timeout = kDefaultTimeout;
    impl_->server_linger.reset();
    // Actions posted too late never run; they are dropped after the lock is released, which
    // wakes any run_on_worker() still waiting for one.
    std::deque<std::function<void()>> unrun;
    std::lock_guard<std::mutex> posted_hold(impl_->posted_lock);
    unrun.swap(impl_->posted);
}

bool Endpoint::on_worker() const {
    // While no worker runs, for example before start or after shutdown, every thread counts as the
    // worker.
    const std::thread::id worker = impl_->worker_id;
    return worker == std::thread::id() || worker == std::this_thread::get_id();
}

void Endpoint::run_on_worker(const std::function<void()>& action) {
    // On the worker the action runs inline, since waiting for a queued action here would never
    // end.
    if (on_worker()) {
        action();
        return;
    }
    // The promise dies with the posted action, so a waiter whose action never runs wakes too.
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    // action is captured by reference; the caller stays blocked on done until it has run or been
    // dropped.
    post([&action, ran] {
        action();
        ran->set_value();
    });
    done.wait();
}

Status Endpoint::send_request(osip_message_t* request, ClientCallback on_event, TransactionId* id) {
    assert(on_worker());
    // The request is freed on every failing path below; on success the transaction owns it.
    if (!request) return E_INVALID_ARG;
    Status status = SUCCESS;
    std::string printed;
    if (!impl_->osip) status = E_NOT_INITIALIZED;
    else if (!impl_->transport.is_open()) status = E_INVALID_OP;
    else if (!MSG_IS_REQUEST(request) || MSG_IS_ACK(request)) status = E_INVALID_ARG;
    else {
        // Stamped before the size check, which then counts the header.
        stamp_user_agent(request, impl_->settings.user_agent);
        status = print_message(request, &printed);
    }
    osip_transaction_t* tr = nullptr;
    // An INVITE gets an INVITE client transaction, anything else a non-INVITE one.
    if (status == SUCCESS &&
        osip_transaction_init(&tr, MSG_IS_INVITE(request) ? ICT : NICT, impl_->osip, request) != OSIP_SUCCESS)
        status = E_INVALID_ARG;
    if (status != SUCCESS) {
        osip_message_free(request);
        return status;
    }
    timeval deadline{};
    osip_gettimeofday(&deadline, nullptr);
    // With a timeout of 32000 ms, Timer B or F fires 32 s after this call and is reported as 408,
    // whether or not the lookup has ended.
    add_gettimeofday(&deadline, static_cast<int>(impl_->timeout.count()));
    if (tr->ict_context) {
        tr->ict_context->timer_b_length = static_cast<int>(impl_->timeout.count());
        tr->ict_context->timer_b_start = deadline;
    }
    if (tr->nict_context) {
        tr->nict_context->timer_f_length = static_cast<int>(impl_->timeout.count());
        tr->nict_context->timer_f_start = deadline;
    }
    // Registered before start_client, so even an event raised during the start reaches the
    // callback.
    impl_->clients[tr->transactionid] = std::move(on_event);
    impl_->live[tr->transactionid] = tr;
    if (id) *id = tr->transactionid;
    impl_->start_client(tr, osip_new_outgoing_sipmessage(request));
    // The worker's next poll then takes the new timers into account.
    impl_->wake();
    return SUCCESS;
}

// Whatever happens to the response, the transaction ends: an answer that cannot be sent is
// replaced by a 513 or, when none fits, the transaction is ended without one.
Status Endpoint::send_response(TransactionId tsx, osip_message_t* response) {
    assert(on_worker());
    auto found = impl_->live.find(tsx);
    Status status = SUCCESS;
    if (!response || !MSG_IS_RESPONSE(response)) status = E_INVALID_ARG;
    else if (found == impl_->live.end() || !is_server(found->second)) status = E_NOT_FOUND;
    // On a wrong response or an unknown or client transaction, the response is freed and nothing
    // is sent.
    if (status != SUCCESS) {
        if (response) osip_message_free(response);
        return status;
    }
    std::string printed;
    status = print_message(response, &printed);
    // A response that cannot be printed is replaced by a 513 for the transaction's request, or by
    // nothing.
    if (status != SUCCESS) response = impl_->replacement_answer(found->second->orig_request, response, status);
    if (response) osip_transaction_add_event(found->second, osip_new_outgoing_sipmessage(response));
    else impl_->abandon(found->second, 0);
    impl_->pump();
    impl_->wake();
    // The status is the print result even when a 513 went out in its place: a response too long
    // returns E_MSG_TOO_LONG.
    return status;
}

Status Endpoint::send_stateless(osip_message_t* message, const std::string& host, unsigned port) {
    assert(on_worker());
    if (!message) return E_INVALID_ARG;
    if (!impl_->transport.is_open()) {
        osip_message_free(message);
        return E_INVALID_OP;
    }
    // A known destination is sent at once and the message freed.
    if (impl_->resolver.known(host)) {
        const Status sent = impl_->transmit(message, host, port);
        osip_message_free(message);
        return sent;
    }
    // A shared_ptr because the lambda must be copyable to go into a std::function; the message is
    // freed once the last copy is gone, whether the lookup succeeded or not.
    std::shared_ptr<osip_message_t> waiting(message, &osip_message_free);
    impl_->after_lookup(host, [this, waiting, port](const std::string& address) {
        // The send result after a lookup is dropped; send_stateless has already returned SUCCESS.
        impl_->transmit(waiting.get(), address, port);
    });
    return SUCCESS;
}

// The bytes go out as given: not enciphered, not remembered and not logged, unlike
// transmit_printed.
Status Endpoint::send_raw(const std::string& host, unsigned port, const std::string& bytes) {
    assert(on_worker());
    if (const std::optional<std::string> address = impl_->resolver.known(host))
        return impl_->transport.send_to(*address, port, bytes.data(), bytes.size());
    impl_->after_lookup(host, [this, port, bytes](const std::string& address) {
        impl_->transport.send_to(address, port, bytes.data(), bytes.size());
    });
    return SUCCESS;
}

void Endpoint::set_request_handler(const std::string& method, RequestHandler handler) {
    assert(on_worker());
    // Replaces any handler of the method; an empty one makes server_request fall back to
    // unhandled_answer.
    impl_->handlers[method] = std::move(handler);
}

void Endpoint::set_ack_handler(StrayHandler handler) {
    assert(on_worker());
    impl_->ack_handler = std::move(handler);
}

void Endpoint::set_stray_response_handler(StrayHandler handler) {
    assert(on_worker());
    impl_->stray_response_handler = std::move(handler);
}

void Endpoint::set_dialog_matcher(std::function<bool(const osip_message_t&)> matcher) {
    assert(on_worker());
    impl_->dialog_matcher = std::move(matcher);
}

void Endpoint::set_options_body(std::function<std::string()> provider) {
    assert(on_worker());
    impl_->options_body = std::move(provider);
}

void Endpoint::handle_datagram(char* buffer, size_t length, const Peer& source) {
    assert(on_worker());
    // Does nothing before init.
    if (!impl_->osip) return;
    impl_->receive(buffer, length, source);
    // The message may have started or moved a transaction's timers.
    impl_->wake();
}

TimerId Endpoint::schedule(std::chrono::milliseconds delay, std::function<void()> action) {
    assert(on_worker());
    const TimerId id = impl_->timers.schedule(delay, std::move(action));
    // The wake makes the worker take the new timer into its sleep.
    impl_->wake();
    return id;
}

void Endpoint::cancel(TimerId id) {
    assert(on_worker());
    impl_->timers.cancel(id);
}

// May be called from any thread; the wake is written after the lock is released.
void Endpoint::post(std::function<void()> action) {
    {
        std::lock_guard<std::mutex> hold(impl_->posted_lock);
        impl_->posted.push_back(std::move(action));
    }
    impl_->wake();
}

unsigned Endpoint::local_port() const { return impl_->transport.port(); }

// A name not looked up yet gives the address of the first interface: no lookup here.
std::string Endpoint::local_address_towards(const std::string& host, unsigned port) const {
    // A configured public address always wins.
    if (!impl_->transport_config.public_addr.empty()) return impl_->transport_config.public_addr;
    // An unknown name is passed on as an empty host.
    return impl_->transport.local_address_towards(impl_->resolver.known(host).value_or(""), port);
}

std::string Endpoint::contact_towards(const std::string& user, const std::string& host,
                                      unsigned port) const {
    const std::string at = user.empty() ? "" : user + "@";
    return "<sip:" + at + local_address_towards(host, port) + ":" + std::to_string(local_port()) + ">";
}

void Endpoint::set_transaction_timeout(std::chrono::milliseconds timeout) {
    // Only client transactions started afterwards use it, since send_request copies it into Timers
    // B and F.
    run_on_worker([&] { impl_->timeout = timeout; });
}

void Endpoint::set_server_linger(std::chrono::milliseconds linger) {
    // Only server transactions opened afterwards take it, in open_server.
    run_on_worker([&] { impl_->server_linger = linger; });
}

size_t Endpoint::transaction_count() {
    size_t count = 0;
    run_on_worker([&] { count = impl_->osip ? impl_->all_transactions().size() : 0; });
    return count;
}

void Endpoint::expire_transaction_timers() {
    run_on_worker([&] {
        if (!impl_->osip) return;
        // Every armed timer fires in this one pass, and pump then runs what they caused.
        for (osip_transaction_t* tr : impl_->all_transactions()) expire_timers_of(tr);
        osip_timers_ict_execute(impl_->osip);
        osip_timers_ist_execute(impl_->osip);
        osip_timers_nict_execute(impl_->osip);
        osip_timers_nist_execute(impl_->osip);
        impl_->pump();
    });
}

void Endpoint::set_name_lookup(NameLookup lookup) {
    // An empty lookup restores system_lookup.
    impl_->resolver.set_lookup(lookup ? std::move(lookup) : NameLookup(&system_lookup));
}

}  // namespace sua::sip
