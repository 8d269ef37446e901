// A helper program run beside a test with one of its standard streams on a pipe: stdin to feed
// it, or stdout to read it. Ended by its process id when the object goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace sound_test {

class ChildProcess {
public:
    enum class Pipe { kToChild, kFromChild };

    ChildProcess(std::vector<std::string> args, Pipe pipe) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        const bool to_child = pipe == Pipe::kToChild;
        pid_ = fork();
        if (pid_ == 0) {
            // The test's own players and recorders keep the server's usual latency, whatever the
            // phone is run with.
            unsetenv("PULSE_LATENCY_MSEC");
            dup2(to_child ? ends[0] : ends[1], to_child ? STDIN_FILENO : STDOUT_FILENO);
            std::vector<char*> argv;
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(to_child ? ends[0] : ends[1]);
        fd_ = to_child ? ends[1] : ends[0];
    }
    ~ChildProcess() {
        if (fd_ >= 0) close(fd_);
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False once the child stopped reading.
    bool Write(const void* data, size_t size) {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t written = write(fd_, bytes, size);
            if (written <= 0) return false;
            bytes += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }

    // Up to `size` bytes, fewer when the child falls silent for `limit`.
    size_t Read(void* data, size_t size, std::chrono::milliseconds limit) {
        auto* bytes = static_cast<char*>(data);
        size_t got = 0;
        while (got < size) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0) break;
            const ssize_t chunk = read(fd_, bytes + got, size - got);
            if (chunk <= 0) break;
            got += static_cast<size_t>(chunk);
        }
        return got;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

}  // namespace sound_test
