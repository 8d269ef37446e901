// The crash handler: a fatal signal on any thread leaves a minidump beside the program,
// named "<program folder><program file>.<seconds>.dmp", then the process ends by that signal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Takes over SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP and SIGSYS for the process and
// reads the program's folder and file name. Safe to call more than once.
void InstallCrashHandler();

// "<folder><file>.<seconds>.dmp" into `out`; false, with nothing usable in `out`, when it does
// not fit in `capacity` bytes with its terminator.
bool MakeDumpFileName(char* out, std::size_t capacity, const char* folder, const char* file,
                      std::int32_t seconds);

}  // namespace platform
