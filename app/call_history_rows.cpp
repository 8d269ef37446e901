#include "app/call_history_rows.h"

#include <sqlite3.h>

#include "app/database.h"

namespace {

// Runs an insert and gives the new row's id; nothing when it failed.
std::optional<int> InsertRow(const std::string& sql) {
    if (!g_db || sqlite3_exec(g_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return std::nullopt;
    return static_cast<int>(LastInsertRowId());
}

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

void AttachHistoryRow(sua::CallId call, int row_id) {
    int* cell = new int(row_id);
    if (sua::call_set_user_data(call, cell) != sua::SUCCESS) delete cell;
}

std::optional<int> HistoryRowOf(void* user_data) {
    if (!user_data) return std::nullopt;
    return *static_cast<int*>(user_data);
}

void SetHistoryAnswered(int row_id, HistoryAnswered answered) {
    ExecStatement(FormatStatement("update history set answered=%d where id='%d'", answered, row_id));
}

void FinishHistoryRow(sua::CallId call, void* user_data, int connect_seconds) {
    const std::optional<int> row_id = HistoryRowOf(user_data);
    if (!row_id) return;
    ExecStatement(FormatStatement("update history set length='%d' where id='%d'", connect_seconds, *row_id));
    sua::call_set_user_data(call, nullptr);
    delete static_cast<int*>(user_data);
}
