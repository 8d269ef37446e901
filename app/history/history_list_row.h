// The row of `his_list` for one call: the caller, number, type, result, time and talk length,
// and the buttons that call the number again, delete the row or copy it into the directory.
#pragma once

#include "app/history/history_entry.h"
#include "uikit/list.h"

// chinese_widths: the layout in use is the Chinese one (its result column is narrower).
uikit::CListContainerElementUI* HistoryListRow(const HistoryEntry& entry, bool chinese_widths);
