// The directory panel: the contacts of table `addr`, searched by a key and sorted by column.
// The sort order is not remembered: opening, searching, "All" and saving list newest first.
#pragma once

#include <string>
#include <string_view>

namespace app {

// Reads the contacts that match the key (a window text) beside the window; once read, they
// replace what `addr_list` holds.
void FillDirectoryList(int sort_kind, const std::string& key);
// The text of the search box `addr_key`.
std::string DirectorySearchKey();
// The list of the search box's key, newest first.
void SearchDirectory();
// What the panel shows when it opens: the edit area closed, the search box's key applied.
void ShowDirectoryOnOpen();
// A sort button: swaps it for its partner and sorts the search box's key by its column.
void SortDirectory(std::string_view button_name);
// A column title as a list header cell: sorts by its column, descending, leaving the buttons.
void SortDirectoryByHeader(std::string_view header_name);

}  // namespace app
