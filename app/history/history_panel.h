// The call history panel: the list of calls from table `history`, named from the directory,
// filtered to all or missed calls and sorted by any column. New calls do not refresh it; the
// list shows the table as it was at the last fill.
#pragma once

#include <string_view>

#include "app/phone_tables.h"

namespace app {

class CMainDlgWnd;

// Reads the calls the query of these values finds beside the window; once read, they replace
// what `his_list` holds, the first row is selected and the count shown.
void FillHistoryList(int sort_kind, int type, int answered);
// The row count into `his_count`, through the layout's pattern.
void ShowHistoryCount(int count);
// The panel opens on all calls, newest first.
void ShowAllHistoryNewestFirst();
// The filter buttons: the calls of the filter, oldest first.
void FilterHistory(int filter);
// A sort button: sorts under the current filter and swaps the button for its partner.
void SortHistory(std::string_view button_name);
// After a Yes, deletes what the current filter shows and empties the list.
void ClearHistory(CMainDlgWnd& window);

}  // namespace app
