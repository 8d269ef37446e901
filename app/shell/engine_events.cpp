#include "app/shell/engine_events.h"

#include <atomic>
#include <functional>
#include <utility>

#include "app/calling/call_reports.h"
#include "uikit/kit.h"

namespace {

std::atomic<bool> g_eventsOpen{true};

// Checked again on the GUI thread: a report queued before the stop must not run after it.
void Post(std::function<void()> work) {
    if (!g_eventsOpen) return;
    uikit::PostToUiThread([work = std::move(work)] {
        if (g_eventsOpen) work();
    });
}

}  // namespace

sua::Callbacks QueuedEngineCallbacks() {
    sua::Callbacks callbacks;
    SetCallReportCallbacks(&callbacks, Post);
    callbacks.on_dtmf_digit = [](sua::CallId call, int digit) {
        Post([call, digit] {
            if (g_services.engine_events.dtmf_digit) g_services.engine_events.dtmf_digit(call, digit);
        });
    };
    callbacks.on_reg_state = [](sua::AccId acc) {
        Post([acc] {
            if (g_services.engine_events.reg_state) g_services.engine_events.reg_state(acc);
        });
    };
    return callbacks;
}

void StopEngineEvents() { g_eventsOpen = false; }

void ResumeEngineEvents() { g_eventsOpen = true; }
