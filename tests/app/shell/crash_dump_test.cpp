#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/crash_dump.h"
#include "platform/minidump_writer.h"
#include "tests/app/test_database.h"

namespace {

namespace fs = std::filesystem;
using platform::kAmd64ContextSize;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The program copied into a folder of its own, where its dumps land.
class CrashedProgram {
public:
    explicit CrashedProgram(const char* mode) {
        program_ = folder_.File("crasher");
        fs::copy_file(CRASHER_PROGRAM, program_);
        mode_ = mode;
    }
    std::string Folder() const { return folder_.path(); }
    std::string DumpPath(std::int64_t seconds) const {
        return folder_.File("crasher." + std::to_string(seconds) + ".dmp");
    }
    // Runs it to its end, with no core file; false when it did not end within the wait.
    bool Run() {
        started_ = std::time(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            dup2(open(folder_.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
            dup2(open(folder_.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
            execl(program_.c_str(), program_.c_str(), mode_, static_cast<char*>(nullptr));
            _exit(127);
        }
        pid_ = child;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(child, &status_, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(child, SIGKILL);
                waitpid(child, &status_, 0);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ended_ = std::time(nullptr);
        return true;
    }
    int TermSignal() const { return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }
    pid_t Pid() const { return pid_; }
    std::string Out() const { return ReadFile(folder_.File("out")); }
    std::string Err() const { return ReadFile(folder_.File("err")); }
    std::vector<std::string> Dumps() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            const std::string name = entry.path().filename();
            if (name.ends_with(".dmp") && entry.is_regular_file()) names.push_back(name);
        }
        return names;
    }
    // Seconds the dump may be named for.
    std::vector<std::int64_t> RunSeconds() const {
        std::vector<std::int64_t> seconds;
        for (std::int64_t s = started_; s <= ended_; ++s) seconds.push_back(s);
        return seconds;
    }

private:
    TempDir folder_;
    std::string program_;
    const char* mode_ = "";
    pid_t pid_ = 0;
    int status_ = 0;
    std::time_t started_ = 0;
    std::time_t ended_ = 0;
};

// Reads the fields of a dump file.
class Dump {
public:
    explicit Dump(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t U(std::size_t at, std::size_t size) const {
        if (at + size > bytes_.size()) return 0;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes_[at + i])} << (8 * i);
        return value;
    }
    std::uint32_t U32(std::size_t at) const { return static_cast<std::uint32_t>(U(at, 4)); }
    std::uint64_t U64(std::size_t at) const { return U(at, 8); }
    std::size_t Size() const { return bytes_.size(); }
    // The stream's position and size; nullopt when the directory lacks it.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> Stream(std::uint32_t type) const {
        const std::uint32_t count = U32(8);
        const std::uint32_t directory = U32(12);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t entry = directory + 12 * i;
            if (U32(entry) == type) return std::pair{U32(entry + 8), U32(entry + 4)};
        }
        return std::nullopt;
    }
    // An ASCII text of a length-prefixed UTF-16 string.
    std::string String(std::uint32_t at) const {
        std::string text;
        for (std::uint32_t i = 0; i < U32(at) / 2; ++i) text += static_cast<char>(U(at + 4 + 2 * i, 2));
        return text;
    }

private:
    std::string bytes_;
};

struct Thread {
    std::uint32_t id;
    std::uint64_t stack_start;
    std::uint32_t stack_size;
    std::uint32_t stack_rva;
    std::uint32_t context_size;
    std::uint32_t context_rva;
};

std::vector<Thread> Threads(const Dump& dump) {
    std::vector<Thread> threads;
    const std::uint32_t at = dump.Stream(platform::kThreadListStream)->first;
    for (std::uint32_t i = 0; i < dump.U32(at); ++i) {
        const std::size_t t = at + 4 + 48 * i;
        threads.push_back({dump.U32(t), dump.U64(t + 24), dump.U32(t + 32), dump.U32(t + 36),
                           dump.U32(t + 40), dump.U32(t + 44)});
    }
    return threads;
}

std::vector<std::string> ModuleNames(const Dump& dump) {
    std::vector<std::string> names;
    const std::uint32_t at = dump.Stream(platform::kModuleListStream)->first;
    for (std::uint32_t i = 0; i < dump.U32(at); ++i) names.push_back(dump.String(dump.U32(at + 4 + 108 * i + 20)));
    return names;
}

TEST(CrashDump, FatalSignalLeavesADumpOfTheCrashingThreadBesideTheProgram) {
    struct Case {
        const char* mode;
        int signal;
        bool on_worker;
    };
    const Case cases[] = {
        {"main", SIGSEGV, false},
        {"worker", SIGSEGV, true},
        {"worker_overflow", SIGSEGV, true},
        {"abort", SIGABRT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CrashedProgram program(c.mode);
        ASSERT_TRUE(program.Run());
        EXPECT_EQ(program.TermSignal(), c.signal) << "ends as it would have without the handler";
        EXPECT_EQ(program.Err(), "");
        ASSERT_EQ(program.Dumps().size(), 1u);
        std::int64_t named_for = -1;
        for (std::int64_t s : program.RunSeconds()) {
            if (fs::exists(program.DumpPath(s))) named_for = s;
        }
        ASSERT_NE(named_for, -1) << program.Dumps()[0];
        const Dump dump(ReadFile(program.DumpPath(named_for)));
        struct stat info {};
        ASSERT_EQ(stat(program.DumpPath(named_for).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "a dump holds the process's memory";

        EXPECT_EQ(dump.U32(0), platform::kMinidumpSignature);
        EXPECT_EQ(dump.U32(4) & 0xFFFF, platform::kMinidumpVersion);
        EXPECT_EQ(dump.U32(20), static_cast<std::uint32_t>(named_for));
        const auto system = dump.Stream(platform::kSystemInfoStream);
        ASSERT_TRUE(system);
        const auto misc = dump.Stream(platform::kMiscInfoStream);
        ASSERT_TRUE(misc);
        EXPECT_EQ(dump.U32(misc->first + 8), static_cast<std::uint32_t>(program.Pid()));

        std::uint32_t crashed_thread = static_cast<std::uint32_t>(program.Pid());
        std::uint64_t fault_address = 0;
        if (c.signal == SIGSEGV) {
            std::istringstream printed(program.Out());
            std::string address;
            printed >> crashed_thread >> address;
            fault_address = std::stoull(address, nullptr, 16);
        }
        EXPECT_EQ(crashed_thread != static_cast<std::uint32_t>(program.Pid()), c.on_worker);
        const auto exception = dump.Stream(platform::kExceptionStream);
        ASSERT_TRUE(exception);
        EXPECT_EQ(dump.U32(exception->first), crashed_thread);
        EXPECT_EQ(dump.U32(exception->first + 8), static_cast<std::uint32_t>(c.signal));
        if (fault_address) {
            EXPECT_EQ(dump.U64(exception->first + 24), fault_address);
        }

        bool found = false;
        bool main_listed = false;
        for (const Thread& thread : Threads(dump)) {
            main_listed |= thread.id == static_cast<std::uint32_t>(program.Pid());
            // Every thread comes with its registers and the stack they point into.
            EXPECT_GT(thread.stack_size, 0u);
            EXPECT_LE(thread.stack_rva + std::size_t{thread.stack_size}, dump.Size());
#if defined(__x86_64__)
            ASSERT_EQ(thread.context_size, kAmd64ContextSize);
            const std::uint64_t stack_pointer = dump.U64(thread.context_rva + 0x98);
            EXPECT_GE(stack_pointer, thread.stack_start);
            EXPECT_LT(stack_pointer, thread.stack_start + thread.stack_size);
#endif
            if (thread.id != crashed_thread) continue;
            found = true;
#if defined(__x86_64__)
            EXPECT_EQ(dump.U32(system->first), 9u);
            EXPECT_EQ(dump.U32(exception->first + 160), kAmd64ContextSize);
            EXPECT_EQ(dump.U32(exception->first + 164), thread.context_rva) << "one record for both";
            EXPECT_NE(dump.U64(thread.context_rva + 0xF8), 0u) << "instruction pointer";
#endif
        }
        EXPECT_TRUE(found);
        EXPECT_TRUE(main_listed);
        const auto memory = dump.Stream(platform::kMemoryListStream);
        ASSERT_TRUE(memory);
        EXPECT_EQ(dump.U32(memory->first), Threads(dump).size()) << "one range per stack";
        bool program_listed = false;
        for (const std::string& name : ModuleNames(dump)) program_listed |= name.ends_with("/crasher");
        EXPECT_TRUE(program_listed);
    }
}

TEST(CrashDump, ADumpOfTheSameSecondReplacesTheOlderOne) {
    CrashedProgram program("main");
    const std::string junk(1 << 20, 'x');
    const std::int64_t now = std::time(nullptr);
    for (std::int64_t s = now; s < now + 20; ++s) std::ofstream(program.DumpPath(s)) << junk;
    ASSERT_TRUE(program.Run());
    std::size_t replaced = 0;
    for (std::int64_t s : program.RunSeconds()) {
        const std::string bytes = ReadFile(program.DumpPath(s));
        if (bytes.rfind("MDMP", 0) == 0 && bytes.size() < junk.size()) ++replaced;
    }
    EXPECT_EQ(replaced, 1u);
}

TEST(CrashDump, AFileThatCannotBeCreatedIsReportedAndTheProcessStillEnds) {
    CrashedProgram program("main");
    // A folder where the dump would go cannot be opened as a file, whoever runs the test.
    const std::int64_t now = std::time(nullptr);
    for (std::int64_t s = now; s < now + 20; ++s) fs::create_directory(program.DumpPath(s));
    ASSERT_TRUE(program.Run());
    EXPECT_EQ(program.TermSignal(), SIGSEGV);
    const std::string err = program.Err();
    bool reported = false;
    for (std::int64_t s : program.RunSeconds()) {
        reported |= err == "Failed to create the mini-dump file '" + program.DumpPath(s) + "' (error " +
                               std::to_string(EISDIR) + ")\n";
    }
    EXPECT_TRUE(reported) << err;
}

TEST(CrashDump, FileNameIsFolderFileSecondsAndNeverOverrunsItsBuffer) {
    struct Case {
        std::size_t capacity;
        std::int32_t seconds;
        const char* expected;  // nullptr: refused
    };
    const Case cases[] = {
        {64, 1765500000, "/opt/k/phone.1765500000.dmp"},
        {28, 1765500000, "/opt/k/phone.1765500000.dmp"},  // exactly with its terminator
        {27, 1765500000, nullptr},
        {64, -2, "/opt/k/phone.-2.dmp"},
        {0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        std::vector<char> out(c.capacity + 8, '#');
        const bool made = platform::MakeDumpFileName(out.data(), c.capacity, "/opt/k/", "phone", c.seconds);
        EXPECT_EQ(made, c.expected != nullptr);
        if (c.expected) {
            EXPECT_STREQ(out.data(), c.expected);
        }
        for (std::size_t i = c.capacity; i < out.size(); ++i) ASSERT_EQ(out[i], '#') << "written past the end";
    }
}

}  // namespace
