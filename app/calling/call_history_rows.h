// The call history rows the calls write: one row per call, inserted when the call starts and
// brought up to date as it rings, connects and ends. A call carries its row id as user data.
#pragma once

#include <optional>
#include <string>

#include "sua/sua.h"

namespace app {

enum HistoryType { HISTORY_OUTGOING = 1, HISTORY_INCOMING = 2 };
enum HistoryAnswered {
    HISTORY_NOT_ANSWERED = 0,
    HISTORY_CONNECTED = 1,
    HISTORY_RANG = 2,
    HISTORY_EARLY_MEDIA = 3,
};

// The new row's id, or nothing when the insert failed.
std::optional<int> InsertOutgoingHistoryRow(const std::string& number);
std::optional<int> InsertIncomingHistoryRow(const std::string& display_name, const std::string& number);

// The user data that names the row; a call carries it from its creation on.
void* HistoryRowUserData(int row_id);
// Attaches the row id to the call as its user data. A call that is gone by now keeps nothing.
void AttachHistoryRow(sua::CallId call, int row_id);
// The row id a call's user data carries, if any.
std::optional<int> HistoryRowOf(void* user_data);
void SetHistoryAnswered(int row_id, HistoryAnswered answered);
// Writes the call's talk length into the row its user data names.
void FinishHistoryRow(void* user_data, int connect_seconds);

}  // namespace app
