// The crash handler covers the whole life of the program, start-up included, so it is installed
// while static objects are constructed, before main runs.
#include "platform/crash_dump.h"

namespace app {

namespace {

[[maybe_unused]] const bool g_crashHandlerInstalled = (platform::InstallCrashHandler(), true);

}  // namespace

}  // namespace app
