// What the engine said about a call at the moment it reported. The handlers run later on the
// GUI thread, when the call may have moved on or been released, so each report carries the
// call's information and user data as they were when it was made.
#pragma once

#include <functional>

#include "sua/sua.h"

namespace app {

struct CallReport {
    sua::CallId call = sua::INVALID_ID;
    bool has_info = false;  // the engine still knew the call
    sua::CallInfo info;
    void* user_data = nullptr;
};

CallReport ReadCallReport(sua::CallId call);

using PostToGuiThread = std::function<void(std::function<void()>)>;

// Sets the incoming-call, call-state and call-media-state callbacks: each reads its report on
// the engine's thread and posts the matching call handler with it, in order.
void SetCallReportCallbacks(sua::Callbacks* callbacks, PostToGuiThread post);

}  // namespace app
