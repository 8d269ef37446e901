// The status line of the default account in the main window, refreshed every second.
#pragma once

namespace app {

// TIMER_STATUS: user, provider and display name of the default account, its phone type and
// registration state; then the more-lines list is rebuilt.
void OnStatusTick();

}  // namespace app
