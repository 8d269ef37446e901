#include "app/calling/call_reports.h"

#include <utility>

#include "app/calling/call_events.h"

namespace app {

CallReport ReadCallReport(sua::CallId call) {
    CallReport report;
    report.call = call;
    report.has_info = sua::call_get_info(call, &report.info) == sua::SUCCESS;
    report.user_data = sua::call_get_user_data(call);
    return report;
}

void SetCallReportCallbacks(sua::Callbacks* callbacks, PostToGuiThread post) {
    callbacks->on_incoming_call = [post](sua::AccId, sua::CallId call) {
        post([report = ReadCallReport(call)] { OnIncomingCall(report); });
    };
    callbacks->on_call_state = [post](sua::CallId call) {
        post([report = ReadCallReport(call)] { OnCallState(report); });
    };
    callbacks->on_call_media_state = [post](sua::CallId call) {
        post([report = ReadCallReport(call)] { OnCallMediaState(report); });
    };
}

}  // namespace app
