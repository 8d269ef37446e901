#include "app/calling/call_history_rows.h"

#include <cstdint>

#include "app/store/database.h"
#include "app/store/kept_writes.h"

namespace app {

namespace {

// Runs an insert and gives the new row's id (a provisional one while the insert is kept for a
// lock to go); nothing when it failed.
std::optional<int> InsertRow(const std::string& sql) { return InsertOrKeep(g_db, sql); }

}  // namespace

std::optional<int> InsertOutgoingHistoryRow(const std::string& number) {
    return InsertRow(FormatStatement(
        "insert into history(number, time, type, length, answered)values('%s', datetime('now', "
        "'localtime'), %d, '0', 0)",
        QuoteText(number).c_str(), HISTORY_OUTGOING));
}

std::optional<int> InsertIncomingHistoryRow(const std::string& display_name, const std::string& number) {
    return InsertRow(FormatStatement(
        "insert into history(display_name,number, time, type, length, answered)values('%s','%s', "
        "datetime('now','localtime'), %d, '0', 0)",
        QuoteText(display_name).c_str(), QuoteText(number).c_str(), HISTORY_INCOMING));
}

// The row id is the user data's value itself, so nothing is left to free when a call's last
// report never arrives (the engine shut down under it). Row ids start at 1; a kept insert's
// provisional id is below 0.
void* HistoryRowUserData(int row_id) { return reinterpret_cast<void*>(static_cast<intptr_t>(row_id)); }

void AttachHistoryRow(sua::CallId call, int row_id) { sua::call_set_user_data(call, HistoryRowUserData(row_id)); }

std::optional<int> HistoryRowOf(void* user_data) {
    if (!user_data) return std::nullopt;
    return static_cast<int>(reinterpret_cast<intptr_t>(user_data));
}

void SetHistoryAnswered(int row_id, HistoryAnswered answered) {
    ExecStatement(
        FormatStatement("update history set answered=%d where id=%s", answered, RowIdMatch(row_id).c_str()));
}

void FinishHistoryRow(void* user_data, int connect_seconds) {
    const std::optional<int> row_id = HistoryRowOf(user_data);
    if (!row_id) return;
    ExecStatement(FormatStatement("update history set length='%d' where id=%s", connect_seconds,
                                  RowIdMatch(*row_id).c_str()));
}

}  // namespace app
