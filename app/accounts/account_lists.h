// The two lists of configured accounts: the settings panel's `acnt_list` and the more-lines
// panel's `more_line_cfg_list`. Each row carries its slot index as decimal user data, and
// every operation on a row takes the slot from there, never from the row index.
#pragma once

#include <string_view>

namespace app {

// Rebuilds `acnt_list` (rows in slot order, cell widths by the stored language, button
// tooltips by the language in memory) and hides `acnt_new`, `acnt_apply` and `acnt_clear`.
void FillAccountList();
// Shows the configured accounts in `more_line_cfg_list` with no row selected; rows of slots
// flagged default look selected. Rows are built again only when what they show changed.
void FillLineAccountList();

// The slot of the selected row of a list; -1 when no row is selected or its user data names
// no slot.
int SelectedRowSlot(std::string_view list_name);
// The selected row of a list; -1 for none.
int SelectedRow(std::string_view list_name);
// Number of rows of a list; 0 when it is missing.
int ListRowCount(std::string_view list_name);
// Selects a row of a list, as the user would (the list reports it when the row changes).
void SelectListRow(std::string_view list_name, int row);

}  // namespace app
