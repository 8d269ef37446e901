#include "app/store/database.h"

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "app/store/kept_writes.h"
#include "base/regular_file.h"
#include "sua/log.h"

namespace app {

namespace {

constexpr const char* kLogSender = "database";

// SQLite's memory statistics take one process-wide mutex on every allocation and free: a read
// copying a large database allocates a page at a time and starves a write on the window's thread
// of that mutex for tens of milliseconds. Nothing reads the statistics. This must run before
// SQLite is first used, hence at load.
[[maybe_unused]] const int g_memoryStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

// The file holds account passwords: it is created readable by the user alone.
void CreatePrivateFile(const std::string& path) {
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}

// sqlite3_open succeeds on any file; the first read of the schema tells a database apart. A
// database locked by another process is one all the same: its tables are read when it is free.
bool IsDatabase(sqlite3* db) {
    const int result =
        sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    return result == SQLITE_OK || result == SQLITE_BUSY || result == SQLITE_LOCKED;
}

// The lock wait of statements on this thread; below 0 for the busy timeout of the connection.
thread_local int t_lockWaitMs = -1;
int g_busyTimeoutMs = 0;

// Tries that wait a tenth of a millisecond: a read's copy holds the file for one step, less than
// that; a lock still held after them is waited for a millisecond a try.
constexpr int kShortTries = 10;

// Waits until the lock goes or the thread's lock wait has passed, so a lock held for a moment
// costs about that moment.
int WaitForLock(void*, int tries) {
    thread_local std::chrono::steady_clock::time_point first_try;
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0) first_try = now;
    const int limit_ms = t_lockWaitMs >= 0 ? t_lockWaitMs : g_busyTimeoutMs;
    if (now - first_try >= std::chrono::milliseconds(limit_ms)) return 0;
    if (tries < kShortTries) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 1;
}

void LogRefusal(const std::string& path, const char* why) {
    sua::log_write(1, kLogSender, "Unable to open %s: %s; nothing is read or stored", path.c_str(), why);
}

}  // namespace

bool OpenDatabase(const std::string& path, std::chrono::milliseconds busy_timeout) {
    CloseDatabase();
    // A FIFO would block the open, and through a link to nothing a new file would be made
    // wherever it points.
    std::string why;
    if (base::InspectPath(path, &why) == base::PathHolds::kOther) {
        LogRefusal(path, why.c_str());
        return false;
    }
    CreatePrivateFile(path);
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    const int opened = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    g_busyTimeoutMs = static_cast<int>(busy_timeout.count());
    if (opened == SQLITE_OK) sqlite3_busy_handler(db, WaitForLock, nullptr);
    if (opened != SQLITE_OK || !IsDatabase(db)) {
        LogRefusal(path, db ? sqlite3_errmsg(db) : sqlite3_errstr(opened));
        sqlite3_close(db);
        return false;
    }
    g_db = db;
    return true;
}

bool DatabaseHoldsNothing(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (info.st_size == 0) return true;
    sqlite3* db = nullptr;
    sqlite3_stmt* count = nullptr;
    bool nothing = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "select count(*) from sqlite_master", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
        nothing = sqlite3_column_int(count, 0) == 0;
    }
    sqlite3_finalize(count);
    sqlite3_close(db);
    return nothing;
}

void CloseDatabase() {
    if (g_db) WriteKeptWrites(g_db, g_busyTimeoutMs);
    if (g_db) sqlite3_close(g_db);
    g_db = nullptr;
}

std::string QuoteText(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size());
    for (char c : text) {
        quoted.push_back(c);
        if (c == '\'') quoted.push_back('\'');
    }
    return quoted;
}

std::string FormatStatement(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list sizing;
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string statement;
    if (length > 0) {
        statement.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(statement.data(), statement.size(), format, args);
        statement.resize(static_cast<size_t>(length));
    }
    va_end(args);
    return statement;
}

int ParseNumber(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    uint32_t value = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        value = value * 10u + static_cast<uint32_t>(text[pos] - '0');
    }
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

std::string ResultRow::Text(std::string_view name) const {
    std::string text;
    for (const auto& [column, value] : columns_) {
        if (column == name) text = value;
    }
    return text;
}

bool ReadRows(const std::string& sql, const std::function<void(const ResultRow&)>& on_row) {
    return ReadRowsFrom(g_db, sql, on_row);
}

bool ReadRowsFrom(sqlite3* db, const std::string& sql, const std::function<void(const ResultRow&)>& on_row) {
    if (!db) return false;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const int count = sqlite3_column_count(statement);
        std::vector<std::pair<std::string, std::string>> columns;
        columns.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const char* name = sqlite3_column_name(statement, i);
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            columns.emplace_back(name ? name : "", value ? value : "");
        }
        on_row(ResultRow(std::move(columns)));
    }
    sqlite3_finalize(statement);
    return step == SQLITE_DONE;
}

bool ExecStatement(const std::string& sql) { return WriteOrKeep(g_db, {sql}) != WriteResult::kFailed; }

bool ExecTransaction(const std::vector<std::string>& statements) {
    return WriteOrKeep(g_db, statements) != WriteResult::kFailed;
}

LockWait::LockWait(int ms) : before_(t_lockWaitMs) { t_lockWaitMs = ms; }

LockWait::~LockWait() { t_lockWaitMs = before_; }

long long DatabaseChanges() { return g_db ? sqlite3_total_changes64(g_db) + KeptWriteCount() : 0; }

long long LastInsertRowId() { return g_db ? sqlite3_last_insert_rowid(g_db) : 0; }

}  // namespace app
