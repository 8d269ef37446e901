// Runs tools/sua-peer as a child process: commands go to its stdin, its stdout lines are
// searched with bounded waits.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <list>
#include <string>
#include <vector>

namespace sua::test {

class PeerProcess {
public:
    explicit PeerProcess(const std::vector<std::string>& args) {
        int to_child[2];
        int from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], STDIN_FILENO);
            dup2(from_child[1], STDOUT_FILENO);
            close(to_child[1]);
            close(from_child[0]);
            std::vector<char*> argv;
            std::string program = SUA_PEER_PATH;
            argv.push_back(program.data());
            std::vector<std::string> copies = args;
            for (auto& arg : copies) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        input_ = to_child[1];
        output_ = from_child[0];
        const std::string ready = wait_for("ready ");
        port_ = ready.empty() ? 0 : static_cast<unsigned>(std::stoul(ready.substr(6)));
    }
    ~PeerProcess() {
        send("quit");
        if (input_ >= 0) close(input_);
        if (pid_ > 0 && !exited_within(std::chrono::milliseconds(3000))) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    unsigned port() const { return port_; }
    std::string uri(const std::string& user = "100") const {
        return "sip:" + user + "@127.0.0.1:" + std::to_string(port_);
    }

    void send(const std::string& command) {
        const std::string line = command + "\n";
        if (input_ >= 0) [[maybe_unused]] ssize_t written = write(input_, line.data(), line.size());
    }

    // Takes the first line not yet taken that starts with `prefix`; empty after the wait.
    // Other lines stay for later waits.
    std::string wait_for(const std::string& prefix,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(8000)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            for (auto line = lines_.begin(); line != lines_.end(); ++line) {
                if (line->rfind(prefix, 0) != 0) continue;
                std::string found = *line;
                lines_.erase(line);
                return found;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_more(left)) return "";
        }
    }

    // Sends a command and returns the peer's answer line to it.
    std::string command(const std::string& line, const std::string& answer_prefix) {
        send(line);
        return wait_for(answer_prefix);
    }

    // The id of a placed call, -1 when the call was refused.
    int call(const std::string& uri) {
        send("call " + uri);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(8000);
        for (;;) {
            for (auto line = lines_.begin(); line != lines_.end(); ++line) {
                const bool placed = line->rfind("placed ", 0) == 0;
                if (!placed && line->rfind("error ", 0) != 0) continue;
                const int id = placed ? std::stoi(line->substr(7)) : -1;
                lines_.erase(line);
                return id;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_more(left)) return -1;
        }
    }

private:
    bool read_more(std::chrono::milliseconds limit) {
        pollfd ready{output_, POLLIN, 0};
        if (output_ < 0 || poll(&ready, 1, static_cast<int>(limit.count())) <= 0) return false;
        char chunk[4096];
        const ssize_t got = read(output_, chunk, sizeof chunk);
        if (got <= 0) return false;
        pending_.append(chunk, static_cast<size_t>(got));
        for (size_t newline; (newline = pending_.find('\n')) != std::string::npos;) {
            lines_.push_back(pending_.substr(0, newline));
            pending_.erase(0, newline + 1);
        }
        return true;
    }

    bool exited_within(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return true;
            usleep(10000);
        }
        return false;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    unsigned port_ = 0;
    std::string pending_;
    std::list<std::string> lines_;
};

}  // namespace sua::test
