#include "sua/log.h"

#include <algorithm>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "base/regular_file.h"

namespace sua {
namespace {

constexpr int kSenderWidth = 14;

struct LogState {
    std::mutex lock;
    LogSettings settings;
    bool configured = false;
    FILE* file = nullptr;
    LogSink sink;
};

LogState& state() {
    static LogState s;
    return s;
}

// The log may hold every SIP message with its credentials: the user's alone, like the
// database. A file left by an older version with a wider mode is narrowed too. Whatever else
// stands at the name is refused: a symbolic link may lead to a file of the user's, and a FIFO
// would block the engine on its first line, or once its reader stops reading.
FILE* create_private_file(const std::string& path, std::string* why) {
    const int fd = base::OpenRegularFile(path, O_WRONLY | O_CREAT | O_NOFOLLOW, 0600, why);
    if (fd < 0) return nullptr;
    FILE* file = nullptr;
    if (ftruncate(fd, 0) == 0 && fchmod(fd, 0600) == 0) file = fdopen(fd, "w");
    if (!file) {
        *why = std::strerror(errno);
        close(fd);
    }
    return file;
}

void close_file(LogState& s) {
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
}

std::string current_line(const char* sender, const std::string& text) {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return format_log_line(local.tm_hour, local.tm_min, local.tm_sec,
                           static_cast<int>(now.tv_usec / 1000), sender, text);
}

}  // namespace

std::string format_log_line(int hour, int minute, int second, int millis, const char* sender,
                            const std::string& text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", hour, minute, second, millis);
    std::string name = sender ? sender : "";
    if (name.size() > kSenderWidth) name.resize(kSenderWidth);
    std::string line = stamp;
    line.append(kSenderWidth - name.size(), ' ');
    line += name;
    line += ' ';
    line += text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

bool configure_log(const LogSettings& settings, std::string* why) {
    std::string reason;
    if (!why) why = &reason;
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    close_file(s);
    s.settings = settings;
    s.configured = true;
    if (settings.filename.empty()) return true;
    s.file = create_private_file(settings.filename, why);
    return s.file != nullptr;
}

void reset_log() {
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    close_file(s);
    s.settings = LogSettings{};
    s.configured = false;
}

int log_level() {
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.configured ? std::max(s.settings.level, s.settings.console_level) : s.settings.level;
}

void set_log_sink(LogSink sink) {
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.sink = std::move(sink);
}

void log_write(int level, const char* sender, const char* format, ...) {
    va_list args;
    va_start(args, format);
    log_vwrite(level, sender, format, args);
    va_end(args);
}

void log_vwrite(int level, const char* sender, const char* format, va_list args) {
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Before configuration the single default level governs the console.
    const int console_max = s.configured ? s.settings.console_level : s.settings.level;
    const bool to_file = s.file && level <= s.settings.level;
    const bool to_console = level <= console_max;
    const bool to_sink = s.sink && (to_file || to_console || level <= s.settings.level);
    if (!to_file && !to_console && !to_sink) return;

    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(needed > 0 ? static_cast<size_t>(needed) : 0, '\0');
    if (needed > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);

    const std::string line = current_line(sender, text);
    if (to_file) {
        std::fprintf(s.file, "%s\n", line.c_str());
        std::fflush(s.file);
    }
    if (to_console) {
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    }
    if (to_sink) s.sink(level, line);
}

}  // namespace sua
