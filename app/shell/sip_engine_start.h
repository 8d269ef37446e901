// Bringing the SIP engine up with the phone's configuration, and the fatal way out when a
// step that the phone cannot run without fails.
#pragma once

#include <functional>

#include "app/phone_tables.h"
#include "sua/sua.h"

namespace app {

enum class EngineStart {
    kRunning,            // also when every SIP port was taken: the engine runs without signalling
    kWithoutEngine,      // the engine could not be created; the window runs on its own
};

constexpr const char* kLogFileName = "zqm_log_k35.dat";
constexpr const char* kUserAgent = "KORVAN-QLX";
constexpr int kPortRetries = 10;

// Creates, configures and starts the engine from g_settings (steps that fail fatally end the
// process through FatalStartupError). ask_go_on_other_port is asked once, when the saved SIP
// port is taken and a later one was bound; false ends the program.
EngineStart StartSipEngine(const sua::Callbacks& callbacks,
                           const std::function<bool()>& ask_go_on_other_port);

// Logs the title and status, takes the engine down and exits with status 1.
[[noreturn]] void FatalStartupError(const char* title, sua::Status status);

}  // namespace app
