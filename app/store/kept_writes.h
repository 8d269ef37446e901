// Writes that met the database locked by another program (a backup or a sync tool holding a
// transaction open). They are kept in order and written by a thread of their own once the lock
// goes, so a passing lock costs the phone no write and holds no window for long; at close they
// are written at the latest.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace app {

// How long a write waits for a lock before it is kept: our own reads hold the file for far less.
constexpr int kWriteLockWaitMs = 20;

// What became of a write.
enum class WriteResult { kWritten, kKept, kFailed };

// Runs the statements on the connection (as one transaction when there are several), or keeps
// them when the file is locked or writes kept before still wait, so the order holds.
WriteResult WriteOrKeep(sqlite3* db, const std::vector<std::string>& statements);
// The same for an insert: the new row's id, or for a kept insert a provisional id below 0 that
// names the row in later writes (see RowIdMatch); nothing when the insert failed.
std::optional<int> InsertOrKeep(sqlite3* db, const std::string& insert);
// The SQL that matches a row id: the id quoted, or for a provisional id the id its kept insert
// was given once written.
std::string RowIdMatch(int row_id);
// Writes whatever is kept, waiting for a lock `wait_ms` at most; what cannot be written is
// logged and dropped. The connection is about to close.
void WriteKeptWrites(sqlite3* db, int wait_ms);
// Writes kept so far, ever: a count that moves when a write is kept.
long long KeptWriteCount();
// True while kept writes wait for the lock to go.
bool WritesKept();

}  // namespace app
