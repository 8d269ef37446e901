// How often threads of the process wake: every poll() call made by a thread whose name starts
// with a given prefix is counted, while a counter lives. A thread that spins on poll() returning
// at once shows here as a count, without timing anything.
#pragma once

#include <string>

namespace sound_test {

class ThreadWakeups {
public:
    explicit ThreadWakeups(std::string name_prefix);
    ~ThreadWakeups();
    ThreadWakeups(const ThreadWakeups&) = delete;
    ThreadWakeups& operator=(const ThreadWakeups&) = delete;

    // poll() calls so far by threads of that name.
    unsigned count(const std::string& thread_name) const;
};

}  // namespace sound_test
