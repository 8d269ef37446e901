// The call_* functions of the engine API over the call layer.
#include "sua/sip/call_module.h"

#include <cassert>
#include <future>
#include <memory>
#include <thread>

#include "sua/media/media_engine.h"
#include "sua/sip/call_endpoint_signalling.h"
#include "sua/sip/call_engine.h"
#include "sua/sip/call_media_streams.h"

namespace sua {
namespace sip {
namespace {

constexpr auto kShutdownWait = std::chrono::seconds(2);
constexpr auto kShutdownPoll = std::chrono::milliseconds(10);

struct CallModule {
    CallModule(Endpoint& endpoint, const Config& config)
        : signalling(endpoint),
          events([this](const CallEvent& event) { deliver(event); },
                 [this, &endpoint](std::function<void()> action) {
                     // Work posted to the worker may outlive the module; it then does nothing.
                     endpoint.post([alive = self, action] {
                         if (alive.lock()) action();
                     });
                 }),
          engine(signalling, media, events, config.max_calls),
          callbacks(config.cb) {}

    void deliver(const CallEvent& event);

    std::weak_ptr<CallModule> self;
    CallEndpointSignalling signalling;
    CallMediaStreams media;
    CallEventQueue events;
    CallEngine engine;
    Callbacks callbacks;
};

// Owned by the SIP worker.
std::shared_ptr<CallModule> g_module;

void CallModule::deliver(const CallEvent& event) {
    switch (event.kind) {
        case CallEvent::Kind::Incoming:
            if (callbacks.on_incoming_call) callbacks.on_incoming_call(event.acc, event.call);
            break;
        case CallEvent::Kind::State:
            if (callbacks.on_call_state) callbacks.on_call_state(event.call);
            break;
        case CallEvent::Kind::Media:
            if (callbacks.on_call_media_state) callbacks.on_call_media_state(event.call);
            break;
    }
    if (event.final_report) {
        Endpoint::instance().run_on_worker([&] { engine.release(event.call, event.generation); });
    }
}

// The reports handed to a request; none when the engine goes before they come.
struct HandedReports {
    std::promise<CallEventQueue::Reports> reports;
    bool given = false;
    ~HandedReports() {
        if (!given) reports.set_value({});
    }
};

// Runs one request on the call layer on the SIP worker, then delivers on this thread the
// reports it caused, with any queued before them.
template <typename Result, typename Request>
Result run_request(Result unavailable, Request request) {
    Endpoint& endpoint = Endpoint::instance();
    const std::thread::id requester = std::this_thread::get_id();
    std::shared_ptr<CallModule> module;
    Result result = unavailable;
    std::future<CallEventQueue::Reports> handed;
    endpoint.run_on_worker([&] {
        module = g_module;
        if (!module) return;
        const uint64_t pushed_before = module->events.pushed();
        result = request(module->engine);
        auto pending = std::make_shared<HandedReports>();
        handed = pending->reports.get_future();
        module->events.hand_back(requester, pushed_before, [pending](CallEventQueue::Reports reports) {
            pending->given = true;
            pending->reports.set_value(std::move(reports));
        });
    });
    if (!module) return unavailable;
    const CallEventQueue::Reports reports = handed.get();
    if (reports.empty()) return result;
    module->events.deliver(reports);
    endpoint.run_on_worker([&] { module->events.finished(); });
    return result;
}

// Runs a request that reports nothing (reading a call, or its user data) on the SIP worker.
template <typename Result, typename Request>
Result run_reading(Result unavailable, Request request) {
    Result result = unavailable;
    Endpoint::instance().run_on_worker([&] {
        if (std::shared_ptr<CallModule> module = g_module) result = request(*module);
    });
    return result;
}

void install_handlers(Endpoint& endpoint, const std::weak_ptr<CallModule>& weak) {
    auto on = [weak](void (CallEngine::*handler)(ServerTransaction, const osip_message_t&)) {
        return [weak, handler](TransactionId tsx, const osip_message_t* request) {
            if (auto module = weak.lock()) (module->engine.*handler)(tsx, *request);
        };
    };
    endpoint.set_request_handler("INVITE", on(&CallEngine::on_invite));
    endpoint.set_request_handler("BYE", on(&CallEngine::on_bye));
    endpoint.set_request_handler("CANCEL", on(&CallEngine::on_cancel));
    endpoint.set_ack_handler([weak](const osip_message_t* ack, const Peer&) {
        if (auto module = weak.lock()) module->engine.on_ack(*ack);
    });
    endpoint.set_stray_response_handler([weak](const osip_message_t* response, const Peer&) {
        if (auto module = weak.lock()) module->engine.on_stray_response(*response);
    });
    endpoint.set_dialog_matcher([weak](const osip_message_t& request) {
        auto module = weak.lock();
        return module && module->engine.has_dialog(request);
    });
    endpoint.set_options_body([weak, &endpoint] {
        auto module = weak.lock();
        if (!module) return std::string();
        return module->engine.capabilities("sip:" +
                                           endpoint.local_address_towards("127.0.0.1", 5060));
    });
}

// Ends every call and waits, bounded, for the peers' answers to arrive.
void shutdown_calls(Endpoint& endpoint) {
    run_request(SUCCESS, [](CallEngine& engine) {
        engine.hangup_all();
        return SUCCESS;
    });
    const auto deadline = std::chrono::steady_clock::now() + kShutdownWait;
    for (bool ended = false; !ended;) {
        endpoint.run_on_worker([&] {
            ended = !g_module || !g_module->engine.awaiting_peers() ||
                    std::chrono::steady_clock::now() > deadline;
            if (ended) g_module.reset();
        });
        if (!ended) std::this_thread::sleep_for(kShutdownPoll);
    }
    media::set_dtmf_handler(nullptr);
}

}  // namespace

void install_calls(Endpoint& endpoint, const Config& config) {
    assert(endpoint.on_worker());
    auto module = std::make_shared<CallModule>(endpoint, config);
    module->self = module;
    std::weak_ptr<CallModule> weak = module;
    g_module = module;
    install_handlers(endpoint, weak);
    media::set_dtmf_handler(config.cb.on_dtmf_digit);
    endpoint.add_shutdown_hook([&endpoint] { shutdown_calls(endpoint); });
}

}  // namespace sip

using sip::CallEngine;
using sip::CallModule;
using sip::run_reading;
using sip::run_request;

Status call_make_call(AccId acc, const std::string& dst_uri, unsigned options, void* user_data,
                      CallId* id) {
    CallId placed = INVALID_ID;
    const Status status = run_request(E_NOT_INITIALIZED, [&](CallEngine& engine) {
        return engine.make_call(acc, dst_uri, user_data, &placed);
    });
    if (status == SUCCESS && id) *id = placed;
    return status;
}

Status call_answer(CallId call, unsigned code) {
    return run_request(E_NOT_INITIALIZED,
                       [&](CallEngine& engine) { return engine.answer(call, code); });
}

Status call_hangup(CallId call, unsigned code) {
    return run_request(E_NOT_INITIALIZED,
                       [&](CallEngine& engine) { return engine.hangup(call, code); });
}

void call_hangup_all() {
    run_request(SUCCESS, [](CallEngine& engine) {
        engine.hangup_all();
        return SUCCESS;
    });
}

Status call_set_hold(CallId call) {
    return run_request(E_NOT_INITIALIZED,
                       [&](CallEngine& engine) { return engine.set_hold(call); });
}

Status call_reinvite(CallId call, bool unhold) {
    return run_request(E_NOT_INITIALIZED,
                       [&](CallEngine& engine) { return engine.reinvite(call, unhold); });
}

Status call_dial_dtmf(CallId call, const std::string& digits) {
    return run_request(E_NOT_INITIALIZED,
                       [&](CallEngine& engine) { return engine.dial_dtmf(call, digits); });
}

// Inside a report of the call, the call reads as the report found it, so that each report
// of a quick series (CONNECTING, then CONFIRMED) reads as its own state.
Status call_get_info(CallId call, CallInfo* info) {
    const std::thread::id reader = std::this_thread::get_id();
    return run_reading(E_NOT_INITIALIZED, [&](CallModule& module) {
        const sip::CallEvent* reported = module.events.being_delivered_on(reader);
        if (reported && reported->call == call && info) {
            *info = reported->info;
            return SUCCESS;
        }
        return module.engine.get_info(call, info);
    });
}

Status call_set_user_data(CallId call, void* user_data) {
    return run_reading(E_NOT_INITIALIZED,
                       [&](CallModule& module) { return module.engine.set_user_data(call, user_data); });
}

void* call_get_user_data(CallId call) {
    return run_reading<void*>(nullptr,
                              [&](CallModule& module) { return module.engine.get_user_data(call); });
}

bool call_is_active(CallId call) {
    return run_reading(false, [&](CallModule& module) { return module.engine.is_active(call); });
}

unsigned call_get_count() {
    return run_reading(0u, [](CallModule& module) { return module.engine.count(); });
}

}  // namespace sua
