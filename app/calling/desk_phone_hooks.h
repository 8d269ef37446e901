// Where the desk-phone handling joins the call handlers. Each hook runs only in desk-phone
// mode; an unset hook does nothing.
#pragma once

#include <functional>

#include "app/phone_tables.h"
#include "sua/sua.h"

struct DeskPhoneHooks {
    // Runs first when a call is confirmed or disconnected.
    std::function<void(const sua::CallInfo&)> on_confirmed;
    std::function<void(const sua::CallInfo&)> on_disconnected;
    // Wires the media of a call that became active; false leaves the call to the sound device.
    std::function<bool(const sua::CallInfo&)> wire_media;
    // Ends the intercom call when the user hangs up.
    std::function<void()> hang_up;
};
