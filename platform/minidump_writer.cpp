/*
 * Builds a minidump in two parts: every stream except the stack bytes is laid out in the fixed
 * buffer g_dump through DumpBuffer and written out first, then each thread's stack is copied from
 * process memory straight after it. WriteMinidump fills g_threads from the snapshot and crash
 * record, reserves the header and directory, then appends the system, misc, context, exception,
 * module, thread and memory streams, each aligned to 8 bytes. Thread and memory entries leave
 * their stack location blank and record where it belongs; once the buffer's final size is known
 * those locations are patched in. PrepareMinidumpWriter must have filled g_system before any of
 * this runs.
 */
#include "platform/minidump_writer.h"

#include <errno.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/process_snapshot.h"

namespace platform {

namespace {

// Byte sizes of the fixed records of the format, used both to reserve space and to step from one
// array entry to the next.
constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kDirectoryEntrySize = 12;
constexpr std::uint32_t kSystemInfoSize = 56;
constexpr std::uint32_t kMiscInfoSize = 24;
constexpr std::uint32_t kExceptionStreamSize = 168;
constexpr std::uint32_t kThreadSize = 48;
constexpr std::uint32_t kModuleSize = 108;
constexpr std::uint32_t kMemoryDescriptorSize = 16;
constexpr std::uint32_t kMiscProcessId = 1;
constexpr std::uint32_t kPlatformLinux = 0x8201;
constexpr std::uint64_t kRedZoneBytes = 128;  // below the stack pointer, still in use
// A stack that overflowed has its pointer in the guard below it; its bytes are still wanted.
constexpr std::uint64_t kGuardReachBytes = 64 * 1024;

#if defined(__x86_64__)
constexpr std::uint16_t kProcessorArchitecture = 9;  // AMD64
#elif defined(__aarch64__)
constexpr std::uint16_t kProcessorArchitecture = 12;  // ARM64
#else
constexpr std::uint16_t kProcessorArchitecture = 0xFFFF;  // unknown
#endif

// Filled once by PrepareMinidumpWriter and only read while a dump is written; release holds at
// most 64 characters plus its terminator.
struct SystemFacts {
    std::uint8_t processors = 0;
    std::uint32_t version[3] = {};  // kernel major, minor, patch
    char release[65] = {};
};

SystemFacts g_system;
// The dump but the stack bytes, which are written straight from memory after it.
unsigned char g_dump[1 << 20];

// Little-endian fields at a cursor in g_dump; writes beyond the end are dropped.
class DumpBuffer {
public:
    std::uint32_t Offset() const { return offset_; }
    // Rounds the cursor up to a multiple of 8: offset 13 gives (13 + 7) & ~7 = 16, while 16 stays
    // 16.
    void Align8() { offset_ = (offset_ + 7u) & ~7u; }
    // Moves the cursor past `size` bytes and returns where they start.
    std::uint32_t Reserve(std::uint32_t size) {
        // Never checks the end: running past g_dump only shows in offset_, which Overflowed
        // reports later, while every Put skips bytes beyond the buffer. A dump that does not fit
        // is therefore built without out-of-bounds writes and then refused as a whole.
        const std::uint32_t at = offset_;
        offset_ += size;
        return at;
    }
    void Put16At(std::uint32_t at, std::uint16_t value) { PutAt(at, value, 2); }
    void Put32At(std::uint32_t at, std::uint32_t value) { PutAt(at, value, 4); }
    void Put64At(std::uint32_t at, std::uint64_t value) { PutAt(at, value, 8); }
    void Put8At(std::uint32_t at, std::uint8_t value) { PutAt(at, value, 1); }
    void PutBytesAt(std::uint32_t at, const void* bytes, std::uint32_t size) {
        if (at + size <= sizeof(g_dump)) std::memcpy(g_dump + at, bytes, size);
    }
    bool Overflowed() const { return offset_ > sizeof(g_dump); }

private:
    // Least significant byte first: 0x1234 in two bytes is stored as 34 12.
    void PutAt(std::uint32_t at, std::uint64_t value, std::uint32_t bytes) {
        if (at + bytes > sizeof(g_dump)) return;
        for (std::uint32_t i = 0; i < bytes; ++i) g_dump[at + i] = static_cast<unsigned char>(value >> (8 * i));
    }
    std::uint32_t offset_ = 0;
};

// A size and offset pair, which PutLocation writes as two 32-bit fields in that order.
struct Location {
    std::uint32_t size = 0;
    std::uint32_t rva = 0;
};

void PutLocation(DumpBuffer& out, std::uint32_t at, Location location) {
    out.Put32At(at, location.size);
    out.Put32At(at + 4, location.rva);
}

// The next code point of UTF-8 text; a byte that starts no valid character reads as U+FFFD.
std::uint32_t NextCodePoint(const unsigned char*& text) {
    const unsigned char lead = *text++;
    if (lead < 0x80) return lead;
    // Number of continuation bytes the lead byte announces: F0–F4 take three, E0–EF two, C2–DF
    // one, and 80–C1 (stray continuations and overlong leads) take none and become U+FFFD.
    const int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Keeps only the payload bits of the lead (0x1F, 0x0F or 0x07 for one, two or three extra
    // bytes): C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    std::uint32_t code = lead & (0x3Fu >> extra);
    for (int i = 0; i < extra; ++i) {
        // A bad continuation byte ends the character without being consumed, so it is read again
        // as the next lead and becomes its own U+FFFD; a terminator also fails this test, so
        // decoding never reads past the end of the text.
        if ((text[i] & 0xC0) != 0x80) return 0xFFFD;
        code = (code << 6) | (text[i] & 0x3Fu);
    }
    text += extra;
    return code;
}

// A length-prefixed UTF-16 string with a terminator; returns its position.
std::uint32_t PutString(DumpBuffer& out, const char* utf8) {
    // Layout: a 32-bit byte length, the UTF-16 little-endian units, then a 16-bit zero; the length
    // is filled in last because the number of units is known only after encoding.
    out.Align8();
    const std::uint32_t at = out.Reserve(4);
    std::uint32_t units = 0;
    const auto* cursor = reinterpret_cast<const unsigned char*>(utf8);
    while (*cursor) {
        std::uint32_t code = NextCodePoint(cursor);
        // A code point above U+FFFF becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.Put16At(out.Reserve(2), static_cast<std::uint16_t>(0xD800 + (code >> 10)));
            out.Put16At(out.Reserve(2), static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
            units += 2;
        } else {
            out.Put16At(out.Reserve(2), static_cast<std::uint16_t>(code));
            units += 1;
        }
    }
    out.Put16At(out.Reserve(2), 0);
    // The length counts bytes and leaves out the terminator, so "ab" stores 4.
    out.Put32At(at, units * 2);
    return at;
}

// Only the fields written here are set; the release string is appended after the record and its
// offset stored at +24.
Location PutSystemInfo(DumpBuffer& out) {
    out.Align8();
    const std::uint32_t at = out.Reserve(kSystemInfoSize);
    out.Put16At(at, kProcessorArchitecture);
    out.Put8At(at + 6, g_system.processors);
    out.Put8At(at + 7, 1);  // a workstation
    out.Put32At(at + 8, g_system.version[0]);
    out.Put32At(at + 12, g_system.version[1]);
    out.Put32At(at + 16, g_system.version[2]);
    out.Put32At(at + 20, kPlatformLinux);
    out.Put32At(at + 24, PutString(out, g_system.release));
    return {kSystemInfoSize, at};
}

// Size of the record, a flag saying the process id is the valid field, then the id itself.
Location PutMiscInfo(DumpBuffer& out) {
    out.Align8();
    const std::uint32_t at = out.Reserve(kMiscInfoSize);
    out.Put32At(at, kMiscInfoSize);
    out.Put32At(at + 4, kMiscProcessId);
    out.Put32At(at + 8, static_cast<std::uint32_t>(getpid()));
    return {kMiscInfoSize, at};
}

#if defined(__x86_64__)
// The registers in the x86-64 context layout: control, integer, segment and floating-point.
Location PutContext(DumpBuffer& out, const ucontext_t& context) {
    constexpr std::uint32_t kFlags = 0x0010000F;
    out.Align8();
    // Offsets follow the x86-64 context layout: the integer registers start at 0x78 in the order
    // RAX, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8–R15, so RIP lands at 0x78 + 16 * 8 = 0xF8, and
    // the 512-byte floating-point save area starts at 0x100.
    const std::uint32_t at = out.Reserve(kAmd64ContextSize);
    const greg_t* gregs = context.uc_mcontext.gregs;
    const auto reg = [&](int index) { return static_cast<std::uint64_t>(gregs[index]); };
    out.Put32At(at + 0x30, kFlags);
    // The low 16 bits go to 0x38, bits 32–47 to 0x3E and bits 16–31 to 0x40.
    const std::uint64_t cs_gs_fs = reg(REG_CSGSFS);
    out.Put16At(at + 0x38, static_cast<std::uint16_t>(cs_gs_fs));
    out.Put16At(at + 0x3E, static_cast<std::uint16_t>(cs_gs_fs >> 32));
    out.Put16At(at + 0x40, static_cast<std::uint16_t>(cs_gs_fs >> 16));
    out.Put32At(at + 0x44, static_cast<std::uint32_t>(reg(REG_EFL)));
    const int integer_order[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                                 REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15,
                                 REG_RIP};
    std::uint32_t field = at + 0x78;
    for (int index : integer_order) {
        out.Put64At(field, reg(index));
        field += 8;
    }
    // Without floating-point state from the kernel, MXCSR and the 512-byte area are not written.
    if (const auto* fpu = context.uc_mcontext.fpregs) {
        out.Put32At(at + 0x34, fpu->mxcsr);
        out.PutBytesAt(at + 0x100, fpu, 512);
    }
    return {kAmd64ContextSize, at};
}

std::uint64_t StackPointer(const ucontext_t& context) {
    return static_cast<std::uint64_t>(context.uc_mcontext.gregs[REG_RSP]);
}
#else
// No context on other processors, and a stack pointer of 0, which StackAt treats as no stack, so
// their threads get neither registers nor stack memory in the dump.
Location PutContext(DumpBuffer&, const ucontext_t&) { return {}; }
std::uint64_t StackPointer(const ucontext_t&) { return 0; }
#endif

struct StackRange {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
};

// Example: a stack pointer of 0x7FFD1000 starts the range at 0x7FFD0F80; if the readable mapping
// ends at 0x7FFD2000 the size is 0x1080 bytes, capped at kMaxStackBytes. A null context, a zero
// pointer or no readable memory gives size 0, which keeps the thread out of the memory list.
StackRange StackAt(const ucontext_t* context) {
    if (!context) return {};
    const std::uint64_t pointer = StackPointer(*context);
    if (pointer == 0) return {};
    const std::uint64_t start = pointer > kRedZoneBytes ? pointer - kRedZoneBytes : 0;
    const std::uint64_t end = ReadableMappingEnd(start, kGuardReachBytes);
    if (end <= start) return {};
    return {start, end - start < kMaxStackBytes ? end - start : kMaxStackBytes};
}

// One thread of the list: its registers where known, its stack, and where in the buffer the
// stack's location goes once the stack bytes have a place.
struct ThreadRecord {
    std::uint32_t id = 0;
    const ucontext_t* context = nullptr;
    StackRange stack;
    // Offsets in g_dump of the Location fields to patch with the stack's place; memory_stack_field
    // is set only for a thread whose stack has a size.
    std::uint32_t thread_stack_field = 0;
    std::uint32_t memory_stack_field = 0;
};

// Indexed like snapshot.thread_ids, in fixed storage, so a thread's position here is its position
// in the thread list.
ThreadRecord g_threads[kMaxSnapshotThreads];

// The crashing thread uses the signal's context, every other thread its captured copy; null for a
// thread that was not captured.
const ucontext_t* ContextOf(std::uint32_t id, const CrashRecord& crash) {
    if (id == crash.thread_id) return crash.context;
    for (std::size_t i = 0; i < crash.other_count; ++i) {
        if (crash.others[i].id == id) return &crash.others[i].context;
    }
    return nullptr;
}

std::size_t CollectThreadRecords(const CrashRecord& crash, const ProcessSnapshot& snapshot) {
    for (std::size_t i = 0; i < snapshot.thread_count; ++i) {
        ThreadRecord& thread = g_threads[i];
        // Cleared first so that patch offsets from an earlier dump do not carry over.
        thread = {};
        thread.id = snapshot.thread_ids[i];
        thread.context = ContextOf(thread.id, crash);
        thread.stack = StackAt(thread.context);
    }
    return snapshot.thread_count;
}

// Thread id at 0, the signal number at +8, si_code at +12, the fault address at +24 and the
// context location at +160, which is empty when the crash had no context.
Location PutException(DumpBuffer& out, const CrashRecord& crash, Location context) {
    out.Align8();
    const std::uint32_t at = out.Reserve(kExceptionStreamSize);
    out.Put32At(at, crash.thread_id);
    out.Put32At(at + 8, static_cast<std::uint32_t>(crash.signal));
    out.Put32At(at + 12, static_cast<std::uint32_t>(crash.signal_code));
    out.Put64At(at + 24, crash.fault_address);
    PutLocation(out, at + 160, context);
    return {kExceptionStreamSize, at};
}

// The crashing thread shares the exception's context record.
Location PutThreadList(DumpBuffer& out, std::size_t count, const CrashRecord& crash, Location crash_context) {
    // A count followed by 48-byte entries: id at 0, stack start at +24, stack location at +32
    // (patched once stacks are placed) and context location at +40. Contexts of the other threads
    // are appended after the list as the entries are filled; a thread without context keeps an
    // empty location.
    out.Align8();
    const std::uint32_t size = 4 + kThreadSize * static_cast<std::uint32_t>(count);
    const std::uint32_t at = out.Reserve(size);
    out.Put32At(at, static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        ThreadRecord& thread = g_threads[i];
        const std::uint32_t entry = at + 4 + kThreadSize * static_cast<std::uint32_t>(i);
        out.Put32At(entry, thread.id);
        out.Put64At(entry + 24, thread.stack.start);
        thread.thread_stack_field = entry + 32;
        if (thread.id == crash.thread_id) {
            PutLocation(out, entry + 40, crash_context);
        } else if (thread.context) {
            PutLocation(out, entry + 40, PutContext(out, *thread.context));
        }
    }
    return {size, at};
}

Location PutModuleList(DumpBuffer& out, const ProcessSnapshot& snapshot) {
    out.Align8();
    // Base at 0, size at +8 (cut to 32 bits) and the offset of the path string at +20; the strings
    // follow the list.
    const std::uint32_t size = 4 + kModuleSize * static_cast<std::uint32_t>(snapshot.module_count);
    const std::uint32_t at = out.Reserve(size);
    out.Put32At(at, static_cast<std::uint32_t>(snapshot.module_count));
    for (std::size_t i = 0; i < snapshot.module_count; ++i) {
        const SnapshotModule& module = snapshot.modules[i];
        const std::uint32_t entry = at + 4 + kModuleSize * static_cast<std::uint32_t>(i);
        out.Put64At(entry, module.base);
        out.Put32At(entry + 8, static_cast<std::uint32_t>(module.size));
        out.Put32At(entry + 20, PutString(out, module.path));
    }
    return {size, at};
}

// Only threads with a stack get a descriptor, so the count can be lower than the thread count;
// each descriptor holds the start at 0 and the location at +8, which is patched later.
Location PutMemoryList(DumpBuffer& out, std::size_t thread_count) {
    out.Align8();
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < thread_count; ++i) count += g_threads[i].stack.size > 0 ? 1 : 0;
    const std::uint32_t size = 4 + kMemoryDescriptorSize * count;
    const std::uint32_t at = out.Reserve(size);
    out.Put32At(at, count);
    std::uint32_t descriptor = at + 4;
    for (std::size_t i = 0; i < thread_count; ++i) {
        ThreadRecord& thread = g_threads[i];
        if (thread.stack.size == 0) continue;
        out.Put64At(descriptor, thread.stack.start);
        thread.memory_stack_field = descriptor + 8;
        descriptor += kMemoryDescriptorSize;
    }
    return {size, at};
}

// Retries on EINTR and continues after a partial write; a write of 0 bytes counts as failure so
// the loop cannot spin.
bool WriteAll(int fd, const void* bytes, std::size_t size) {
    const auto* cursor = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
        const ssize_t written = write(fd, cursor, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        cursor += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Stack bytes straight from memory; a page the kernel cannot read is written as zeros, so
// the recorded layout holds.
bool WriteStack(int fd, StackRange stack) {
    // Writes in pieces of at most 4096 bytes: a 4224-byte stack goes out as 4096 and then 128. A
    // piece the kernel refuses with EFAULT is replaced by as many zeros, so the bytes of later
    // stacks stay at the offsets already recorded for them.
    static const unsigned char zeros[4096] = {};
    std::uint64_t done = 0;
    while (done < stack.size) {
        const std::uint64_t left = stack.size - done;
        const std::size_t page = left < sizeof(zeros) ? static_cast<std::size_t>(left) : sizeof(zeros);
        const long written = WriteProcessMemory(fd, stack.start + done, page);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EFAULT) {
            if (!WriteAll(fd, zeros, page)) return false;
            done += page;
            continue;
        }
        if (written <= 0) return false;
        done += static_cast<std::uint64_t>(written);
    }
    return true;
}

// Reads digits and then one dot: "6.8.0-generic" yields 6, 8 and 0; "5.15-rc1" yields 5, 15 and
// then 0, because the cursor stays on the '-'.
std::uint32_t ParseVersionPart(const char*& text) {
    std::uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<std::uint32_t>(*text - '0');
    if (*text == '.') ++text;
    return value;
}

}  // namespace

void PrepareMinidumpWriter() {
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // Clamped to 1..255 for the 8-bit field; an error from sysconf (-1) becomes 1.
    g_system.processors = static_cast<std::uint8_t>(processors > 255 ? 255 : processors < 1 ? 1 : processors);
    utsname names{};
    if (uname(&names) != 0) return;
    // Copies at most 64 bytes; the last byte stays zero from the initializer, so the text is
    // always terminated.
    std::strncpy(g_system.release, names.release, sizeof(g_system.release) - 1);
    const char* cursor = g_system.release;
    for (std::uint32_t& part : g_system.version) part = ParseVersionPart(cursor);
}

bool WriteMinidump(int fd, const CrashRecord& crash, const ProcessSnapshot& snapshot,
                   std::uint32_t time_stamp) {
    constexpr std::uint32_t kStreams = 6;
    // Must come first: PutThreadList, PutMemoryList and the patch loop read the records it fills.
    const std::size_t thread_count = CollectThreadRecords(crash, snapshot);

    DumpBuffer out;
    // The header and directory take offsets 0 and 32 and are filled last, once every stream's
    // location is known.
    const std::uint32_t header = out.Reserve(kHeaderSize);
    const std::uint32_t directory = out.Reserve(kDirectoryEntrySize * kStreams);
    const Location system = PutSystemInfo(out);
    const Location misc = PutMiscInfo(out);
    // Written once and shared by the exception stream and the crashing thread's entry.
    const Location context = crash.context ? PutContext(out, *crash.context) : Location{};
    const Location exception = PutException(out, crash, context);
    const Location modules = PutModuleList(out, snapshot);
    const Location threads = PutThreadList(out, thread_count, crash, context);
    const Location memory = PutMemoryList(out, thread_count);
    out.Align8();
    // Checked before anything is written, so a dump that did not fit leaves no partial file
    // content and the caller sees EOVERFLOW.
    if (out.Overflowed()) {
        errno = EOVERFLOW;
        return false;
    }
    // The stacks follow the buffer, one after the other.
    std::uint32_t stack_rva = out.Offset();
    for (std::size_t i = 0; i < thread_count; ++i) {
        const ThreadRecord& thread = g_threads[i];
        if (thread.stack.size == 0) continue;
        const Location stack{static_cast<std::uint32_t>(thread.stack.size), stack_rva};
        PutLocation(out, thread.thread_stack_field, stack);
        PutLocation(out, thread.memory_stack_field, stack);
        stack_rva += stack.size;
    }

    out.Put32At(header, kMinidumpSignature);
    out.Put32At(header + 4, kMinidumpVersion);
    out.Put32At(header + 8, kStreams);
    out.Put32At(header + 12, directory);
    out.Put32At(header + 20, time_stamp);
    const std::pair<std::uint32_t, Location> entries[kStreams] = {
        {kThreadListStream, threads}, {kModuleListStream, modules},  {kMemoryListStream, memory},
        {kExceptionStream, exception}, {kSystemInfoStream, system}, {kMiscInfoStream, misc},
    };
    for (std::uint32_t i = 0; i < kStreams; ++i) {
        const std::uint32_t entry = directory + kDirectoryEntrySize * i;
        out.Put32At(entry, entries[i].first);
        PutLocation(out, entry + 4, entries[i].second);
    }
    // The file is the buffer followed by the stacks in g_threads order; a stack of size 0 writes
    // nothing, matching the offsets assigned above.
    if (!WriteAll(fd, g_dump, out.Offset())) return false;
    for (std::size_t i = 0; i < thread_count; ++i) {
        if (!WriteStack(fd, g_threads[i].stack)) return false;
    }
    return true;
}

}  // namespace platform
