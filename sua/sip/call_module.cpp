// The call_* functions of the engine API over the call layer.
#include "sua/sip/call_module.h"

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

// Guarded by the endpoint lock.
std::shared_ptr<CallModule> g_module;

// The event whose callback runs on this thread: call information read there shows the call
// as the event found it, so that each report of a quick series (CONNECTING, then CONFIRMED)
// reads as its own state.
thread_local const CallEvent* t_delivering = nullptr;

std::shared_ptr<CallModule> module_locked() { return g_module; }

void CallModule::deliver(const CallEvent& event) {
    const CallEvent* outer = t_delivering;
    t_delivering = &event;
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
    t_delivering = outer;
    if (event.final_report) {
        std::lock_guard<std::recursive_mutex> hold(Endpoint::instance().lock());
        engine.release(event.call, event.generation);
    }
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
    std::shared_ptr<CallModule> module;
    {
        std::lock_guard<std::recursive_mutex> hold(endpoint.lock());
        module = g_module;
        if (!module) return;
        module->engine.set_in_request(true);
        module->engine.hangup_all();
        module->engine.set_in_request(false);
    }
    module->events.deliver_own();
    const auto deadline = std::chrono::steady_clock::now() + kShutdownWait;
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> hold(endpoint.lock());
            if (!module->engine.awaiting_peers() || std::chrono::steady_clock::now() > deadline) {
                g_module.reset();
                break;
            }
        }
        std::this_thread::sleep_for(kShutdownPoll);
    }
    media::set_dtmf_handler(nullptr);
}

}  // namespace

void show_as_reported(CallId call, CallInfo* info) {
    const CallEvent* event = t_delivering;
    if (!event || event->call != call) return;
    info->state = event->state;
    info->state_text = state_name(event->state);
    info->last_status = event->last_status;
    info->last_status_text = status_text(event->last_status);
    info->media_status = event->media_status;
}

void install_calls(Endpoint& endpoint, const Config& config) {
    std::lock_guard<std::recursive_mutex> hold(endpoint.lock());
    auto module = std::make_shared<CallModule>(endpoint, config);
    module->self = module;
    std::weak_ptr<CallModule> weak = module;
    g_module = module;
    install_handlers(endpoint, weak);
    media::set_dtmf_handler(config.cb.on_dtmf_digit);
    endpoint.add_shutdown_hook([&endpoint] { shutdown_calls(endpoint); });
}

}  // namespace sip

namespace {

using sip::CallEngine;

// Runs one request on the call layer under the engine lock, then delivers its reports on
// this thread.
template <typename Result, typename Request>
Result run_request(Result unavailable, Request request) {
    std::shared_ptr<sip::CallModule> module;
    Result result = unavailable;
    {
        std::lock_guard<std::recursive_mutex> hold(sip::Endpoint::instance().lock());
        module = sip::module_locked();
        if (!module) return unavailable;
        module->engine.set_in_request(true);
        result = request(module->engine);
        module->engine.set_in_request(false);
    }
    module->events.deliver_own();
    return result;
}

// Runs a request that reports nothing (reading a call, or its user data) under the engine
// lock. It delivers no queued reports either: inside a callback that reads its call, they
// would reach the app before the report being read.
template <typename Result, typename Request>
Result run_without_reports(Result unavailable, Request request) {
    std::lock_guard<std::recursive_mutex> hold(sip::Endpoint::instance().lock());
    std::shared_ptr<sip::CallModule> module = sip::module_locked();
    if (!module) return unavailable;
    return request(module->engine);
}

}  // namespace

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

Status call_get_info(CallId call, CallInfo* info) {
    const Status status = run_without_reports(
        E_NOT_INITIALIZED, [&](CallEngine& engine) { return engine.get_info(call, info); });
    if (status == SUCCESS) sip::show_as_reported(call, info);
    return status;
}

Status call_set_user_data(CallId call, void* user_data) {
    return run_without_reports(E_NOT_INITIALIZED,
                               [&](CallEngine& engine) { return engine.set_user_data(call, user_data); });
}

void* call_get_user_data(CallId call) {
    return run_without_reports<void*>(nullptr,
                                      [&](CallEngine& engine) { return engine.get_user_data(call); });
}

bool call_is_active(CallId call) {
    return run_without_reports(false, [&](CallEngine& engine) { return engine.is_active(call); });
}

unsigned call_get_count() {
    return run_without_reports(0u, [](CallEngine& engine) { return engine.count(); });
}

}  // namespace sua
