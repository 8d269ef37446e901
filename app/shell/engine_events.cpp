#include "app/shell/engine_events.h"

#include <atomic>
#include <functional>
#include <utility>

#include "app/calling/call_reports.h"
#include "uikit/kit.h"

namespace app {

namespace {

std::atomic<bool> g_eventsOpen{true};

// Checked again on the GUI thread: a report queued before the stop must not run after it.
void Post(std::function<void()> work) {
    if (!g_eventsOpen) return;
    uikit::PostToUiThread([work = std::move(work)] {
        if (g_eventsOpen) work();
    });
}

// Read when the engine reports: by the time the GUI thread handles the report, the account may
// have been deleted and its id given to another.
sua::AccInfo ReadAccountReport(sua::AccId acc) {
    sua::AccInfo info;
    if (sua::acc_get_info(acc, &info) != sua::SUCCESS) info = sua::AccInfo{};
    info.id = acc;
    return info;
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
        Post([info = ReadAccountReport(acc)] {
            if (g_services.engine_events.reg_state) g_services.engine_events.reg_state(info);
        });
    };
    return callbacks;
}

void StopEngineEvents() { g_eventsOpen = false; }

void ResumeEngineEvents() { g_eventsOpen = true; }

}  // namespace app
