// The row of `his_list` for one call: the caller, number, type, result, time and talk length,
// and the buttons that call the number again, delete the row or copy it into the directory.
// The row keeps its call and builds those controls whenever it comes into view.
#pragma once

#include "app/list_columns.h"

#include "app/history/history_entry.h"
#include "uikit/list.h"

namespace app {

// The columns of `his_list`, for its rows and for the heading above it.
const ListColumns& HistoryColumns();
uikit::CListContainerElementUI* HistoryListRow(HistoryEntry entry);

}  // namespace app
