// The calling code's screen on the main window: controls by name through its paint manager.
#pragma once

#include "app/screen.h"

namespace app {

// The one screen of the main window; it acts on whichever main window exists.
CallScreen& MainWindowCallScreen();

}  // namespace app
