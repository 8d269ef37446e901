#include "app/list_columns.h"

#include <algorithm>

#include "uikit/button.h"
#include "uikit/container.h"

namespace app {

namespace {

// Room kept after a cell's text, so that neighbouring columns never touch.
constexpr int kCellGap = 4;

int OuterWidth(const uikit::CControlUI& control) {
    return control.GetPadding().left + control.GetFixedWidth() + control.GetPadding().right;
}

// How far the list's cells start from the left edge of `list_area`.
int CellsLeftInArea(uikit::CControlUI* list_area, uikit::CListUI* list, const ListColumns& columns) {
    int left = columns.cells_left;
    for (uikit::CControlUI* c = list; c; c = c->GetParent()) {
        if (auto* container = dynamic_cast<uikit::CContainerUI*>(c)) left += container->GetInset().left;
        if (c == list_area) break;
        left += c->GetPadding().left;
    }
    return left;
}

uikit::CContainerUI* HeadingRowBefore(uikit::CControlUI* list_area) {
    auto* parent = dynamic_cast<uikit::CContainerUI*>(list_area->GetParent());
    if (!parent) return nullptr;
    const int index = parent->GetItemIndex(list_area);
    return index > 0 ? dynamic_cast<uikit::CContainerUI*>(parent->GetItemAt(index - 1)) : nullptr;
}

// The width the sort buttons after the heading at `index` take: only one of each pair shows.
int SortButtonsWidth(uikit::CContainerUI& heading_row, int index) {
    int width = 0;
    for (int i = index + 1; i < heading_row.GetCount(); ++i) {
        uikit::CControlUI* item = heading_row.GetItemAt(i);
        if (!dynamic_cast<uikit::CButtonUI*>(item)) break;
        width = std::max(width, OuterWidth(*item));
    }
    return width;
}

}  // namespace

std::string ColumnCellAttributes(const ListColumns& columns, size_t column) {
    const int width = column < columns.widths.size() ? columns.widths[column] : 0;
    return "width=\"" + std::to_string(width) + "\" padding=\"0,0,0,0\" textpadding=\"0,0," +
           std::to_string(kCellGap) + ",0\" endellipsis=\"true\" align=\"left\"";
}

void FitHeadingToColumns(uikit::CControlUI* list_area, uikit::CListUI* list, const ListColumns& columns) {
    if (!list_area || !list) return;
    uikit::CContainerUI* heading_row = HeadingRowBefore(list_area);
    if (!heading_row) return;
    uikit::UiRect inset = heading_row->GetInset();
    inset.left = CellsLeftInArea(list_area, list, columns) + list_area->GetPadding().left -
                 heading_row->GetPadding().left;
    heading_row->SetInset(inset);
    size_t column = 0;
    for (int i = 0; i < heading_row->GetCount(); ++i) {
        uikit::CControlUI* heading = heading_row->GetItemAt(i);
        if (dynamic_cast<uikit::CButtonUI*>(heading)) continue;
        const int width = column < columns.widths.size() ? columns.widths[column] : 0;
        heading->SetPadding({});
        heading->SetFixedWidth(std::max(0, width - SortButtonsWidth(*heading_row, i)));
        ++column;
    }
}

}  // namespace app
