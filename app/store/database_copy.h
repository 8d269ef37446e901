// The private copy of the database a background read works on, and the flag that ends it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

struct sqlite3;

namespace app {

// Raised on the GUI thread to end a read; the read's thread checks it between small steps and
// any pause it takes is cut short when it is raised.
class CancelFlag {
public:
    void Raise();
    bool Raised() const;
    // Sleeps for `pause` unless the flag is raised meanwhile; false when it is raised.
    bool Pause(std::chrono::milliseconds pause);

private:
    mutable std::mutex mutex_;
    std::condition_variable raised_changed_;
    bool raised_ = false;
};

// Pages a copy takes at a time: the file is read-locked for one step, well under a millisecond,
// and a writer waits for that at most (the copy starts over after a write).
constexpr int kCopyPagesPerStep = 128;

// A copy in memory of the database file. While another program holds the file locked, the copy
// waits for the lock to go. nullptr when the flag was raised or the file cannot be read.
sqlite3* CopyOfDatabase(const std::string& path, CancelFlag& cancel);

// Makes every statement on the connection stop within a few thousand steps of the flag being
// raised, whenever it is raised: also before the statement's first step.
void StopStatementsOnRaise(sqlite3* db, CancelFlag& cancel);

}  // namespace app
