// Engine reports reach the phone on the GUI thread: each engine callback queues its handler,
// so handlers run one at a time, in the order the engine reported, never interleaved with the
// GUI thread's own work.
#pragma once

#include "app/phone_tables.h"
#include "sua/sua.h"

namespace app {

// Engine callbacks that queue the matching handler for the GUI thread.
sua::Callbacks QueuedEngineCallbacks();

// From now on queued and later reports are dropped (the engine and window are going away).
void StopEngineEvents();
// Lets reports through again (a new start in the same process, as tests do).
void ResumeEngineEvents();

}  // namespace app
