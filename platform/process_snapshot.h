// What a crash dump records about the process, gathered from /proc with plain system calls
// into fixed storage, so it may run inside a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr std::size_t kMaxSnapshotThreads = 512;
inline constexpr std::size_t kMaxSnapshotModules = 256;
inline constexpr std::size_t kMaxModulePath = 256;

struct SnapshotModule {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    char path[kMaxModulePath] = {};  // cut when longer
};

struct ProcessSnapshot {
    std::uint32_t thread_ids[kMaxSnapshotThreads] = {};
    std::size_t thread_count = 0;
    SnapshotModule modules[kMaxSnapshotModules] = {};
    std::size_t module_count = 0;
};

// The threads of the process and the ELF files mapped into it (one module per file: from its
// first mapping to the end of its last). Entries beyond the limits are left out.
void TakeProcessSnapshot(ProcessSnapshot& snapshot);

// Writes `size` bytes of the process's memory at `address` to a file straight through the
// kernel: an unreadable page gives an error (EFAULT) instead of a fault, and no memory checker
// of the build judges the raw stack bytes. Returns what write(2) returns.
long WriteProcessMemory(int fd, std::uint64_t address, std::size_t size);

// The end of the readable mapping that holds `address`, or 0 when none does. An address at most
// `reach` bytes below a readable mapping, in a guard page or a gap, counts as held by it.
std::uint64_t ReadableMappingEnd(std::uint64_t address, std::uint64_t reach = 0);

}  // namespace platform
