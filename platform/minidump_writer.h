// Our writer of the minidump file format: header, stream directory, and the streams a normal
// dump holds (system, process, the crash, threads with their registers and stacks, modules). It
// uses fixed storage and plain system calls only, so a signal handler may call it.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <cstdint>

#include "platform/process_snapshot.h"
#include "platform/thread_capture.h"

namespace platform {

inline constexpr std::uint32_t kMinidumpSignature = 0x504D444D;  // "MDMP"
inline constexpr std::uint32_t kMinidumpVersion = 0xA793;

enum MinidumpStream : std::uint32_t {
    kThreadListStream = 3,
    kModuleListStream = 4,
    kMemoryListStream = 5,
    kExceptionStream = 6,
    kSystemInfoStream = 7,
    kMiscInfoStream = 15,
};

// Size of a thread context record of the x86-64 layout.
inline constexpr std::uint32_t kAmd64ContextSize = 0x4D0;
// Bytes of each thread's stack kept, from just below its stack pointer upwards.
inline constexpr std::uint64_t kMaxStackBytes = 64 * 1024;

struct CrashRecord {
    std::uint32_t thread_id = 0;   // the thread that took the signal
    int signal = 0;
    int signal_code = 0;           // si_code
    std::uint64_t fault_address = 0;
    const ucontext_t* context = nullptr;  // registers at the fault; null when unknown
    const CapturedThread* others = nullptr;  // registers of other threads, where known
    std::size_t other_count = 0;
};

// Reads what does not change while the process runs (processors, kernel version). Call once,
// outside any signal handler, before the first WriteMinidump.
void PrepareMinidumpWriter();

// Writes the dump of the snapshot's threads and modules to an open file. False when writing
// failed; errno then tells why.
bool WriteMinidump(int fd, const CrashRecord& crash, const ProcessSnapshot& snapshot,
                   std::uint32_t time_stamp);

}  // namespace platform
