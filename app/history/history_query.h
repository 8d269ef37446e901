// The statements of the call history panel. A directory entry names a history row when its
// phone is the row's number as dialled or without its first one or two characters (an
// outside-line prefix such as "*9").
#pragma once

#include <string>

#include "app/phone_records.h"

namespace app {


// Sort kinds 0..11: number, time, length, type, result, name; even ascending, odd descending.
constexpr int kHistorySortNewestFirst = 3;
constexpr int kHistorySortOldestFirst = 2;

// The ORDER BY text of a sort kind; newest first for a kind that is none of them.
const char* HistoryOrderBy(int sort_kind);
// The list query: type 2 lists the incoming calls whose answered value is `answered`; any
// other type lists every call.
std::string HistoryListQuery(int sort_kind, int type, int answered);
// Clearing under a filter removes what the list shows under it; "" for no filter known.
std::string ClearHistoryStatement(int filter);
std::string DeleteHistoryRowStatement(int row_id);
std::string SelectHistoryRowStatement(int row_id);
// The directory entry a history row is copied into: an internal contact.
std::string InsertContactFromHistoryStatement(const std::string& name, const std::string& phone);

}  // namespace app
