#include "platform/crash_dump.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/minidump_writer.h"
#include "platform/process_snapshot.h"
#include "platform/thread_capture.h"

namespace platform {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Room for a handler on an overflowed stack of the installing thread.
constexpr std::size_t kAlternateStackBytes = 64 * 1024;

struct MiniDumper {
    char folder[PATH_MAX] = {};     // with its trailing "/"
    char file_name[PATH_MAX] = {};
    char dump_path[PATH_MAX] = {};
};

MiniDumper g_dumper;
ProcessSnapshot g_snapshot;
alignas(16) unsigned char g_alternateStack[kAlternateStackBytes];
// The thread writing the dump; 0 while none is. A second crashing thread waits for the first,
// which ends the process.
std::atomic<pid_t> g_dumpingThread{0};

// Appends text within `capacity`; false when it did not fit.
bool Append(char* out, std::size_t capacity, std::size_t& length, const char* text) {
    const std::size_t size = std::strlen(text);
    if (length + size + 1 > capacity) return false;
    std::memcpy(out + length, text, size + 1);
    length += size;
    return true;
}

// A signed decimal number into `out` (at least 12 bytes), without the C library's formatting.
void FormatDecimal(char* out, std::int64_t value) {
    char digits[24];
    std::size_t count = 0;
    const bool negative = value < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    std::size_t length = 0;
    if (negative) out[length++] = '-';
    while (count > 0) out[length++] = digits[--count];
    out[length] = '\0';
}

void WriteText(const char* text) {
    const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// The desktop may be unusable in a crashing process, so failures go to the error output.
void ReportFailure(const char* before_path, int error) {
    char number[24];
    FormatDecimal(number, error);
    WriteText(before_path);
    WriteText(g_dumper.dump_path);
    WriteText("' (error ");
    WriteText(number);
    WriteText(")\n");
}

void FindProgram() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return;
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    if (!slash) return;
    const std::size_t folder_length = static_cast<std::size_t>(slash - path) + 1;
    std::memcpy(g_dumper.folder, path, folder_length);
    g_dumper.folder[folder_length] = '\0';
    std::strcpy(g_dumper.file_name, slash + 1);
}

void WriteDump(int signal, siginfo_t* info, void* context) {
    CrashRecord crash;
    crash.thread_id = static_cast<std::uint32_t>(syscall(SYS_gettid));
    crash.signal = signal;
    crash.signal_code = info ? info->si_code : 0;
    crash.fault_address = info ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;
    crash.context = static_cast<const ucontext_t*>(context);
    TakeProcessSnapshot(g_snapshot);
    crash.other_count = CaptureOtherThreads(g_snapshot.thread_ids, g_snapshot.thread_count,
                                            crash.thread_id, crash.others);

    const auto now = static_cast<std::int32_t>(time(nullptr));
    if (!MakeDumpFileName(g_dumper.dump_path, sizeof(g_dumper.dump_path), g_dumper.folder,
                          g_dumper.file_name, now)) {
        return ReportFailure("Failed to create the mini-dump file '", ENAMETOOLONG);
    }
    const int fd = open(g_dumper.dump_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return ReportFailure("Failed to create the mini-dump file '", errno);
    fchmod(fd, 0600);  // a dump holds the process's memory, passwords included
    if (!WriteMinidump(fd, crash, g_snapshot, static_cast<std::uint32_t>(now))) {
        ReportFailure("Failed to save the mini-dump file to '", errno);
    }
    close(fd);
}

// Ends the process by the signal it took, as it would have ended without this handler.
[[noreturn]] void EndBySignal(int signal) {
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), signal);
    // A signal whose default is to go on (none of ours) still must not return into the fault.
    _exit(128 + signal);
}

void CrashFilter(int signal, siginfo_t* info, void* context) {
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    pid_t expected = 0;
    if (!g_dumpingThread.compare_exchange_strong(expected, self)) {
        // A fault while this thread writes the dump ends the process; another thread waits.
        if (expected == self) EndBySignal(signal);
        for (;;) pause();
    }
    WriteDump(signal, info, context);
    EndBySignal(signal);
}

}  // namespace

bool MakeDumpFileName(char* out, std::size_t capacity, const char* folder, const char* file,
                      std::int32_t seconds) {
    char number[24];
    FormatDecimal(number, seconds);
    std::size_t length = 0;
    if (capacity > 0) out[0] = '\0';
    return Append(out, capacity, length, folder) && Append(out, capacity, length, file) &&
           Append(out, capacity, length, ".") && Append(out, capacity, length, number) &&
           Append(out, capacity, length, ".dmp");
}

void InstallCrashHandler() {
    FindProgram();
    PrepareMinidumpWriter();
    PrepareThreadCapture();
    stack_t alternate{};
    alternate.ss_sp = g_alternateStack;
    alternate.ss_size = sizeof(g_alternateStack);
    sigaltstack(&alternate, nullptr);
    struct sigaction action{};
    action.sa_sigaction = CrashFilter;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

}  // namespace platform
