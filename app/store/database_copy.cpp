#include "app/store/database_copy.h"

#include <algorithm>
#include <sqlite3.h>

namespace app {

namespace {

// How long a copy that meets the file locked waits before it tries again: short at first, for a
// writer's commit, then longer, for a program that keeps the lock.
constexpr std::chrono::milliseconds kFirstLockPause{1};
constexpr std::chrono::milliseconds kLongestLockPause{100};

// Virtual machine steps between two looks at the flag.
constexpr int kStepsBetweenLooks = 1000;

// Steps the backup to its end; false when the flag was raised or the copy failed.
bool StepToEnd(sqlite3_backup* backup, CancelFlag& cancel) {
    std::chrono::milliseconds pause = kFirstLockPause;
    while (!cancel.Raised()) {
        const int step = sqlite3_backup_step(backup, kCopyPagesPerStep);
        if (step == SQLITE_DONE) return true;
        if (step == SQLITE_OK) {
            pause = kFirstLockPause;
        } else if (step == SQLITE_BUSY || step == SQLITE_LOCKED) {
            if (!cancel.Pause(pause)) return false;
            pause = std::min(pause * 2, kLongestLockPause);
        } else {
            return false;
        }
    }
    return false;
}

}  // namespace

void CancelFlag::Raise() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        raised_ = true;
    }
    raised_changed_.notify_all();
}

bool CancelFlag::Raised() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return raised_;
}

bool CancelFlag::Pause(std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !raised_changed_.wait_for(lock, pause, [this] { return raised_; });
}

sqlite3* CopyOfDatabase(const std::string& path, CancelFlag& cancel) {
    sqlite3* file = nullptr;
    sqlite3* copy = nullptr;
    bool copied = false;
    if (!path.empty() && sqlite3_open_v2(path.c_str(), &file, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_open_v2(":memory:", &copy, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", file, "main");
        copied = backup && StepToEnd(backup, cancel);
        sqlite3_backup_finish(backup);
    }
    sqlite3_close(file);
    if (copied) return copy;
    sqlite3_close(copy);
    return nullptr;
}

void StopStatementsOnRaise(sqlite3* db, CancelFlag& cancel) {
    sqlite3_progress_handler(
        db, kStepsBetweenLooks, [](void* flag) { return static_cast<CancelFlag*>(flag)->Raised() ? 1 : 0; },
        &cancel);
}

}  // namespace app
