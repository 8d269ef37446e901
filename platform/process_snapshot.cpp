/*
 * Takes a snapshot of the process from /proc with fixed global storage and raw system calls:
 * thread ids from /proc/self/task, modules from /proc/self/maps. A module starts at a mapping of
 * offset 0 whose first bytes, read through MemoryProbe, are the ELF magic, and the directly
 * following mappings of the same path extend its size. ReadableMappingEnd rereads the maps to tell
 * how far readable memory runs above an address. WriteProcessMemory hands raw memory to a
 * descriptor, so the kernel reports an unreadable address as an error instead of faulting.
 */
#include "platform/process_snapshot.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace platform {

namespace {

constexpr char kElfMagic[] = "\x7f" "ELF";

// /proc/self/maps read whole; a process of this size maps far less.
char g_mapsText[1 << 19];

// Reads until end of file, an error or a full buffer, keeping one byte for the terminator; text
// beyond that is cut off.
std::size_t ReadMaps() {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t length = 0;
    while (length < sizeof(g_mapsText) - 1) {
        const ssize_t got = read(fd, g_mapsText + length, sizeof(g_mapsText) - 1 - length);
        if (got <= 0) break;
        length += static_cast<std::size_t>(got);
    }
    close(fd);
    g_mapsText[length] = '\0';
    return length;
}

// Lowercase hex only, as the maps file prints it; stops on the first other character and leaves
// the cursor there, so "7f3a-" gives 0x7F3A with the cursor on '-'.
std::uint64_t ParseHex(const char*& cursor) {
    std::uint64_t value = 0;
    for (;; ++cursor) {
        const char c = *cursor;
        if (c >= '0' && c <= '9') value = value * 16 + static_cast<std::uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f') value = value * 16 + static_cast<std::uint64_t>(c - 'a' + 10);
        else return value;
    }
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
struct Mapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool readable = false;
    std::uint64_t offset = 0;
    const char* path = nullptr;  // inside the line; empty for anonymous memory
    std::size_t path_length = 0;
};

const char* SkipField(const char* cursor) {
    while (*cursor && *cursor != ' ' && *cursor != '\n') ++cursor;
    while (*cursor == ' ') ++cursor;
    return cursor;
}

// Parses the line at `cursor` and moves it to the next line; false at the end of the text.
bool NextMapping(const char*& cursor, Mapping& mapping) {
    if (!*cursor) return false;
    mapping.start = ParseHex(cursor);
    if (*cursor == '-') ++cursor;
    mapping.end = ParseHex(cursor);
    while (*cursor == ' ') ++cursor;
    mapping.readable = *cursor == 'r';
    cursor = SkipField(cursor);
    mapping.offset = ParseHex(cursor);
    cursor = SkipField(SkipField(SkipField(cursor)));  // offset rest, device, inode
    mapping.path = cursor;
    while (*cursor && *cursor != '\n') ++cursor;
    mapping.path_length = static_cast<std::size_t>(cursor - mapping.path);
    if (*cursor == '\n') ++cursor;
    return true;
}

// A longer path is cut to fit with its terminator; SamePath compares that same cut prefix, so a
// cut path still matches its later mappings.
std::size_t KeptPathLength(const Mapping& mapping) {
    return mapping.path_length < kMaxModulePath - 1 ? mapping.path_length : kMaxModulePath - 1;
}

bool SamePath(const SnapshotModule& module, const Mapping& mapping) {
    const std::size_t kept = KeptPathLength(mapping);
    return kept > 0 && std::strlen(module.path) == kept &&
           std::strncmp(module.path, mapping.path, kept) == 0;
}

// Memory read by passing it through a pipe: the kernel reports a page it cannot read as an
// error instead of a fault, and needs no permission to look at the process.
class MemoryProbe {
public:
    // On failure both ends are -1; Read then always fails, so no mapping is taken as a module.
    MemoryProbe() {
        if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~MemoryProbe() {
        if (fds_[0] >= 0) close(fds_[0]);
        if (fds_[1] >= 0) close(fds_[1]);
    }
    MemoryProbe(const MemoryProbe&) = delete;
    MemoryProbe& operator=(const MemoryProbe&) = delete;
    // Succeeds only when the kernel copied all `size` bytes into the pipe and all of them came
    // back out.
    bool Read(std::uint64_t address, void* out, std::size_t size) {
        if (fds_[1] < 0) return false;
        if (WriteProcessMemory(fds_[1], address, size) != static_cast<long>(size)) return false;
        return read(fds_[0], out, size) == static_cast<ssize_t>(size);
    }

private:
    int fds_[2];
};

// Only a readable mapping at offset 0 with an absolute path counts, which excludes anonymous
// memory and names such as "[stack]".
bool StartsElfFile(const Mapping& mapping, MemoryProbe& probe) {
    if (!mapping.readable || mapping.offset != 0 || mapping.path_length == 0 || mapping.path[0] != '/') {
        return false;
    }
    char magic[4];
    return probe.Read(mapping.start, magic, sizeof(magic)) && std::memcmp(magic, kElfMagic, 4) == 0;
}

void CollectModules(ProcessSnapshot& snapshot) {
    snapshot.module_count = 0;
    ReadMaps();
    const char* cursor = g_mapsText;
    Mapping mapping;
    SnapshotModule* current = nullptr;
    MemoryProbe probe;
    while (NextMapping(cursor, mapping)) {
        // A mapping of the same path extends the module to that mapping's end, any gaps included;
        // any other mapping ends the run.
        if (current && SamePath(*current, mapping)) {
            current->size = mapping.end - current->base;
            continue;
        }
        current = nullptr;
        // Modules beyond kMaxSnapshotModules are dropped.
        if (!StartsElfFile(mapping, probe) || snapshot.module_count == kMaxSnapshotModules) continue;
        current = &snapshot.modules[snapshot.module_count++];
        current->base = mapping.start;
        current->size = mapping.end - mapping.start;
        const std::size_t kept = KeptPathLength(mapping);
        std::memcpy(current->path, mapping.path, kept);
        current->path[kept] = '\0';
    }
}

// Layout of the records getdents64 returns.
struct DirectoryEntry {
    std::uint64_t inode;
    std::int64_t next_offset;
    unsigned short record_length;
    unsigned char type;
    char name[1];
};

std::uint32_t ParseDecimal(const char* text) {
    std::uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<std::uint32_t>(*text - '0');
    return value;
}

void CollectThreads(ProcessSnapshot& snapshot) {
    snapshot.thread_count = 0;
    const int fd = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    alignas(8) char buffer[4096];
    for (;;) {
        // Repeats until the kernel returns 0 at the end of the folder or an error.
        const long got = syscall(SYS_getdents64, fd, buffer, sizeof(buffer));
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
            at += entry->record_length;
            const std::uint32_t tid = ParseDecimal(entry->name);
            if (tid != 0 && snapshot.thread_count < kMaxSnapshotThreads) {
                snapshot.thread_ids[snapshot.thread_count++] = tid;
            }
        }
    }
    close(fd);
}

}  // namespace

long WriteProcessMemory(int fd, std::uint64_t address, std::size_t size) {
    return syscall(SYS_write, fd, address, size);
}

void TakeProcessSnapshot(ProcessSnapshot& snapshot) {
    CollectThreads(snapshot);
    CollectModules(snapshot);
}

// The maps are in address order. A mapping holding the address answers with its end when readable;
// an unreadable one, such as a guard page, passes on to the next. The first mapping above counts
// only if it is readable and starts within `reach`: an address in a guard page at 0x1000 below a
// stack mapped from 0x2000 gives that stack's end. 0 means no readable memory was found.
std::uint64_t ReadableMappingEnd(std::uint64_t address, std::uint64_t reach) {
    ReadMaps();
    const char* cursor = g_mapsText;
    Mapping mapping;
    while (NextMapping(cursor, mapping)) {
        if (mapping.end <= address) continue;
        if (mapping.start <= address) {
            if (mapping.readable) return mapping.end;
            continue;  // a guard page: the stack may start right above it
        }
        return mapping.readable && mapping.start - address <= reach ? mapping.end : 0;
    }
    return 0;
}

}  // namespace platform
