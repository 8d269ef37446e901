// The engine log: one file created anew at init, plus the console.
// Line layout: time of day with milliseconds, the sender right-aligned in 14 columns
// (cut to 14), then the text. No level name.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

namespace sua {

// Where log lines go. Before configure_log() the built-in defaults apply:
// level 5, everything to standard output, no file.
struct LogSettings {
    int level = 5;          // lines at this level or lower reach the file
    int console_level = 4;  // lines at this level or lower reach standard output
    std::string filename;   // empty: no file
};

// Opens the file anew (truncating it). Returns false, with the reason in `why`, when the file
// cannot be created or is not a regular file; the console keeps working then.
bool configure_log(const LogSettings& settings, std::string* why = nullptr);
// Back to the built-in defaults; closes the file.
void reset_log();
int log_level();

// Tests capture finished lines (without the trailing newline) through this hook.
using LogSink = std::function<void(int level, const std::string& line)>;
void set_log_sink(LogSink sink);

void log_write(int level, const char* sender, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same with the arguments already gathered: what a lower module's log sink forwards to.
void log_vwrite(int level, const char* sender, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Formats one line the way the log writes it (exposed for tests).
std::string format_log_line(int hour, int minute, int second, int millis, const char* sender,
                            const std::string& text);

}  // namespace sua
