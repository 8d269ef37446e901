#include "app/store/kept_writes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <optional>
#include <mutex>
#include <sqlite3.h>
#include <thread>

#include "app/store/database.h"
#include "sua/log.h"

namespace app {

namespace {

constexpr const char* kLogSender = "database";
// How often the writer tries again while the lock is held.
constexpr std::chrono::milliseconds kRetryPause{100};

struct KeptWrite {
    std::vector<std::string> statements;
    int provisional_row = 0;
};

// Touched under `mutex` alone, but for the first kept write while the writer writes it.
struct Keeper {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<KeptWrite> kept;
    std::thread writer;
    bool writer_running = false;
    bool closing = false;
};

Keeper& TheKeeper() {
    static Keeper keeper;
    return keeper;
}

std::atomic<long long> g_keptCount{0};
std::atomic<size_t> g_keptNow{0};
std::atomic<int> g_lastProvisionalRow{0};

bool IsLock(int code) { return code == SQLITE_BUSY || code == SQLITE_LOCKED; }

int Exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

// Remembers the id a kept insert was given, for the writes that name it by its provisional id.
int NoteWrittenRow(sqlite3* db, int provisional_row) {
    const int created = Exec(db, "create temp table if not exists kept_rows(provisional integer primary key, id integer)");
    if (created != SQLITE_OK) return created;
    return Exec(db, FormatStatement("insert into temp.kept_rows values(%d, %lld)", provisional_row,
                                    sqlite3_last_insert_rowid(db)));
}

// Runs the write; one statement alone, several (or an insert to note) as a transaction that
// takes the write lock at once. The SQLite result.
int Run(sqlite3* db, const KeptWrite& write, int lock_wait_ms) {
    const LockWait wait(lock_wait_ms);
    if (write.statements.size() == 1 && write.provisional_row == 0) return Exec(db, write.statements.front());
    int code = Exec(db, "begin immediate");
    for (size_t i = 0; code == SQLITE_OK && i < write.statements.size(); ++i) code = Exec(db, write.statements[i]);
    if (code == SQLITE_OK && write.provisional_row != 0) code = NoteWrittenRow(db, write.provisional_row);
    if (code == SQLITE_OK) code = Exec(db, "commit");
    if (code != SQLITE_OK) Exec(db, "rollback");
    return code;
}

void LogLost(sqlite3* db, const KeptWrite& write) {
    sua::log_write(1, kLogSender, "A kept write was lost (%s): %s", sqlite3_errmsg(db),
                   write.statements.front().c_str());
}

// Writes the kept writes in order until one meets the lock; the caller holds the mutex. It is let
// go while a write waits for the lock, so a write made meanwhile is kept at once: the write
// being written stays first in line, and the line only grows at its end.
void WriteInOrder(Keeper& keeper, std::unique_lock<std::mutex>& lock, sqlite3* db, int lock_wait_ms) {
    while (!keeper.kept.empty()) {
        const KeptWrite& first = keeper.kept.front();
        lock.unlock();
        const int code = Run(db, first, lock_wait_ms);
        lock.lock();
        if (IsLock(code)) return;
        if (code != SQLITE_OK) LogLost(db, keeper.kept.front());
        keeper.kept.pop_front();
        g_keptNow = keeper.kept.size();
    }
}

void WriteOnceFree(sqlite3* db) {
    Keeper& keeper = TheKeeper();
    std::unique_lock<std::mutex> lock(keeper.mutex);
    while (!keeper.kept.empty() && !keeper.closing) {
        keeper.wake.wait_for(lock, kRetryPause, [&keeper] { return keeper.closing; });
        if (!keeper.closing) WriteInOrder(keeper, lock, db, kWriteLockWaitMs);
    }
    keeper.writer_running = false;
}

// The caller holds the mutex.
void StartWriter(Keeper& keeper, sqlite3* db) {
    if (keeper.writer_running) return;
    if (keeper.writer.joinable()) keeper.writer.join();
    keeper.writer_running = true;
    keeper.writer = std::thread(WriteOnceFree, db);
}

// Writes now when nothing waits before it; the caller holds the mutex and keeps what this does not
// write or fail.
WriteResult WriteNow(Keeper& keeper, sqlite3* db, const KeptWrite& write) {
    if (!keeper.kept.empty()) return WriteResult::kKept;
    const int code = Run(db, write, kWriteLockWaitMs);
    if (code == SQLITE_OK) return WriteResult::kWritten;
    return IsLock(code) ? WriteResult::kKept : WriteResult::kFailed;
}

// The caller holds the mutex.
void Keep(Keeper& keeper, sqlite3* db, KeptWrite write) {
    keeper.kept.push_back(std::move(write));
    g_keptNow = keeper.kept.size();
    ++g_keptCount;
    // While the connection closes, the closing thread writes what is kept.
    if (!keeper.closing) StartWriter(keeper, db);
}

}  // namespace

WriteResult WriteOrKeep(sqlite3* db, const std::vector<std::string>& statements) {
    if (!db || statements.empty()) return WriteResult::kFailed;
    Keeper& keeper = TheKeeper();
    std::lock_guard<std::mutex> lock(keeper.mutex);
    KeptWrite write{statements, 0};
    const WriteResult result = WriteNow(keeper, db, write);
    if (result == WriteResult::kKept) Keep(keeper, db, std::move(write));
    return result;
}

std::optional<int> InsertOrKeep(sqlite3* db, const std::string& insert) {
    if (!db) return std::nullopt;
    Keeper& keeper = TheKeeper();
    std::lock_guard<std::mutex> lock(keeper.mutex);
    KeptWrite write{{insert}, 0};
    switch (WriteNow(keeper, db, write)) {
        case WriteResult::kWritten:
            return static_cast<int>(sqlite3_last_insert_rowid(db));
        case WriteResult::kFailed:
            return std::nullopt;
        case WriteResult::kKept:
            break;
    }
    write.provisional_row = --g_lastProvisionalRow;
    const int provisional_row = write.provisional_row;
    Keep(keeper, db, std::move(write));
    return provisional_row;
}

std::string RowIdMatch(int row_id) {
    if (row_id >= 0) return FormatStatement("'%d'", row_id);
    return FormatStatement("(select id from temp.kept_rows where provisional=%d)", row_id);
}

void WriteKeptWrites(sqlite3* db, int wait_ms) {
    Keeper& keeper = TheKeeper();
    {
        std::lock_guard<std::mutex> lock(keeper.mutex);
        keeper.closing = true;
    }
    keeper.wake.notify_all();
    if (keeper.writer.joinable()) keeper.writer.join();
    std::unique_lock<std::mutex> lock(keeper.mutex);
    WriteInOrder(keeper, lock, db, wait_ms);
    for (const KeptWrite& write : keeper.kept) LogLost(db, write);
    keeper.kept.clear();
    g_keptNow = 0;
    keeper.closing = false;
}

long long KeptWriteCount() { return g_keptCount; }

bool WritesKept() { return g_keptNow > 0; }

}  // namespace app
