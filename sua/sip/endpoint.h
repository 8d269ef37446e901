// The SIP endpoint: the one place where messages enter and leave the engine.
//
// It owns the UDP transport, the osip2 transaction state machines, the timers and the
// SIP worker thread. Modules above it (registration, calls) send requests in client
// transactions, answer requests in server transactions and register a handler per request
// method.
//
// Threads: the SIP worker owns the endpoint and everything the modules keep. Every handler,
// client callback, timer action and posted action runs on it; every other member asserts
// it runs there, and other threads reach it through run_on_worker(). Before start() and
// after shutdown() there is no worker, and the thread driving the life cycle is the owner.
//
// Ownership: osip_message_t objects handed to send_* belong to the endpoint from then on
// (also when the call fails). Messages given to handlers are only valid during the call.
#pragma once

#include <sys/time.h>  // osip2 uses timeval without including it
#include <osip2/osip.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "sua/sip/name_resolver.h"
#include "sua/sip/timer_queue.h"
#include "sua/sip/udp_transport.h"
#include "sua/sua.h"

namespace sua::sip {

// Names a live transaction; stale ids are refused, never dereferenced.
using TransactionId = int;

// What a client transaction reports: each provisional response, then one final outcome.
struct ClientEvent {
    int status = 0;                            // SIP code; 408 on timeout, 503 on transport error
    const osip_message_t* response = nullptr;  // null on timeout and transport error
    bool is_final() const { return status >= 200; }
};
using ClientCallback = std::function<void(const ClientEvent&)>;

// A new request in its own server transaction; answer it with send_response(tsx, ...).
using RequestHandler = std::function<void(TransactionId tsx, const osip_message_t* request)>;
// A message that belongs to no transaction: an ACK for a 2xx, or a retransmitted 2xx
// of an INVITE whose client transaction has ended.
using StrayHandler = std::function<void(const osip_message_t* message, const Peer& source)>;

struct EndpointSettings {
    std::string user_agent;
    bool msg_logging = true;  // TX/RX lines at level 4
};

class Endpoint {
public:
    static Endpoint& instance();

    // --- life cycle (the engine's create/init/transport_create/start/destroy) ---
    Status init(const EndpointSettings& settings);
    Status open_transport(const TransportConfig& config);
    Status start();
    // Runs the shutdown hooks, stops the worker, ends every transaction, closes the socket.
    void shutdown();
    bool is_initialised() const;
    // Modules add a step that shutdown runs first on its own thread (the worker still
    // running), for example ending calls or unregistering; each step bounds its own waiting.
    // Steps run in the reverse order of installation.
    void add_shutdown_hook(std::function<void()> hook);

    // --- the owner thread ---
    // Runs action on the worker and returns once it ran: at once when called there (or when
    // no worker runs), else posted and waited for. An action still queued when the worker
    // stops does not run.
    void run_on_worker(const std::function<void()>& action);
    bool on_worker() const;

    // --- sending ---
    // Sends a request in a new client transaction (INVITE or non-INVITE by its method).
    // E_MSG_TOO_LONG when its printed form exceeds the transport's limit; nothing is sent then.
    Status send_request(osip_message_t* request, ClientCallback on_event,
                        TransactionId* id = nullptr);
    // Answers a request received in server transaction tsx. Provisional responses may be
    // followed by others; a final one completes the transaction.
    Status send_response(TransactionId tsx, osip_message_t* response);
    // Sends outside any transaction (ACK for a 2xx, retransmission of a 2xx) to host:port.
    Status send_stateless(osip_message_t* message, const std::string& host, unsigned port);
    // Sends bytes as they are, not enciphered (CR LF keep-alives).
    Status send_raw(const std::string& host, unsigned port, const std::string& bytes);

    // --- receiving ---
    // Requests of a method (upper case, "INVITE", "BYE", "CANCEL", ...). Requests without a
    // handler are answered by the endpoint: OPTIONS with 200 and no transaction, the rest
    // with 501.
    void set_request_handler(const std::string& method, RequestHandler handler);
    void set_ack_handler(StrayHandler handler);
    void set_stray_response_handler(StrayHandler handler);
    // Whether a request with a To tag belongs to a dialog of a module. Requests without a
    // handler are answered 481 only when none matches.
    void set_dialog_matcher(std::function<bool(const osip_message_t& request)> matcher);
    // SDP body of the 200 answering OPTIONS; empty text sends no body.
    void set_options_body(std::function<std::string()> provider);
    // The receive path for one datagram (the worker calls it; tests and fuzzing too).
    // `buffer` must have room for length + 1 bytes. A new request that ServerBudget does not
    // admit is answered 503 with Retry-After and takes no transaction.
    void handle_datagram(char* buffer, size_t length, const Peer& source);

    // --- timers and deferred work ---
    TimerId schedule(std::chrono::milliseconds delay, std::function<void()> action);
    void cancel(TimerId id);
    // Runs action on the worker later, after what it is doing now, in posting order.
    // Any thread may post.
    void post(std::function<void()> action);

    // --- addresses ---
    unsigned local_port() const;
    // The address this host uses towards host:port (public address when configured).
    std::string local_address_towards(const std::string& host, unsigned port) const;
    // "<sip:user@address:port>" as seen from host:port.
    std::string contact_towards(const std::string& user, const std::string& host,
                                unsigned port) const;

    // Client transactions give up after this long (RFC 3261 timers B and F: 32 s). Any thread.
    void set_transaction_timeout(std::chrono::milliseconds timeout);
    // Server transactions end this long after their final answer instead of after timers H, I
    // and J (32 s, 5 s and 32 s), for tests whose pace is far beyond any real exchange's. It
    // applies to transactions that begin afterwards. Any thread.
    void set_server_linger(std::chrono::milliseconds linger);

    // --- for tests and fuzzing (any thread) ---
    // Transactions alive, those waiting for a name lookup included.
    size_t transaction_count();
    // Fires every armed transaction timer as if its time had come and runs the state
    // machines, so that a test sees where transactions end without waiting for them.
    void expire_transaction_timers();
    // Replaces the name lookup (null: the system's) and forgets the names looked up.
    void set_name_lookup(NameLookup lookup);

    class Impl;

private:
    Endpoint();
    std::unique_ptr<Impl> impl_;
};

}  // namespace sua::sip
