// The columns of a list, shared by the heading row above the list and by every row in it, so
// that each heading sits over its cells in both layouts.
#pragma once

#include <span>
#include <string>

#include "uikit/control.h"
#include "uikit/list.h"

namespace app {

struct ListColumns {
    // Where a row's first cell starts, from the row's own left edge (its padding and inset).
    int cells_left = 0;
    std::span<const int> widths;
};

// The attributes of a row's cell in a column: the column's width, no gap of its own, and the
// kit's end ellipsis for a text wider than the column.
std::string ColumnCellAttributes(const ListColumns& columns, size_t column);

// Lays the heading row out over the columns. The heading row is the control right before
// `list_area` (the list or the box that holds it) in their parent; each of its labels starts a
// column and spans it together with the sort buttons after it, which stand right after the
// label's words.
void FitHeadingToColumns(uikit::CControlUI* list_area, uikit::CListUI* list, const ListColumns& columns);

}  // namespace app
