// The one connection to the phone's database and the rules every statement follows:
// statements are printf templates whose text values are quoted with QuoteText, reads take
// columns by exact name, a NULL reads as "" or 0. Without a connection every read finds no row
// and every write does nothing. A read waits a few seconds for a lock held by another process; a
// write waits a few milliseconds, then is kept until the lock goes.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/phone_tables.h"
struct sqlite3;

namespace app {

// How long a statement waits for another connection's lock before it fails.
constexpr std::chrono::milliseconds kDatabaseBusyTimeout{5000};

// Opens (creating with mode 0600 when missing) the database in serialized threading mode.
// A file that cannot be opened, is not a database or is no regular file (a FIFO, a link to
// nothing) leaves g_db nullptr, and the log says why. Returns g_db != nullptr.
bool OpenDatabase(const std::string& path,
                  std::chrono::milliseconds busy_timeout = kDatabaseBusyTimeout);
void CloseDatabase();
// True for a regular file (not a link) that holds no table at all: empty, or a database
// without a schema. Such a file has nothing to keep.
bool DatabaseHoldsNothing(const std::string& path);

// The text with every apostrophe doubled, for use between single quotes.
std::string QuoteText(std::string_view text);

// printf-style formatting of a statement template; never cut, whatever the values' length.
std::string FormatStatement(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The decimal number at the start of the text, the way atoi reads it (leading blanks and a
// sign allowed, stops at the first non-digit, 0 when there is none). Digits past what 32
// bits hold wrap around, so narrower fields keep the low bits.
int ParseNumber(std::string_view text);

// One result row: the columns' names and texts, in result order.
class ResultRow {
public:
    explicit ResultRow(std::vector<std::pair<std::string, std::string>> columns)
        : columns_(std::move(columns)) {}
    // The text of the column with exactly this name; "" when absent or NULL.
    std::string Text(std::string_view name) const;
    int Number(std::string_view name) const { return ParseNumber(Text(name)); }
    bool Flag(std::string_view name) const { return Number(name) != 0; }

private:
    std::vector<std::pair<std::string, std::string>> columns_;
};

// Runs a read and hands each row to on_row. False when the read failed part way or at all (no
// connection, a lock held past the busy timeout, a damaged file): then the rows handed on, if
// any, are not the whole table.
bool ReadRows(const std::string& sql, const std::function<void(const ResultRow&)>& on_row);
// The same on another connection (a read on a thread of its own).
bool ReadRowsFrom(sqlite3* db, const std::string& sql, const std::function<void(const ResultRow&)>& on_row);
// Runs a write; false when it failed. A write that meets the file locked by another program is
// kept and written once the lock goes (kept_writes.h): it has not failed.
bool ExecStatement(const std::string& sql);
// Runs the writes as one transaction: all of them take effect, or none. False when none did.
bool ExecTransaction(const std::vector<std::string>& statements);

// Within its scope, statements of this thread wait `ms` at most for another connection's lock,
// instead of the busy timeout the database was opened with.
class LockWait {
public:
    explicit LockWait(int ms);
    ~LockWait();
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;

private:
    int before_;
};
// A count that moves with every row the phone's connection changes, and every write it keeps.
long long DatabaseChanges();
// Row id of the last insert on the connection; 0 without one.
long long LastInsertRowId();

}  // namespace app
