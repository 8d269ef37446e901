#include "app/list_columns.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "uikit/button.h"
#include "uikit/container.h"
#include "uikit/label.h"

namespace app {

namespace {

// Room kept after a cell's text, so that neighbouring columns never touch.
constexpr int kCellGap = 4;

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

// The sort buttons right after the heading at `index`; only one of each pair shows.
std::vector<uikit::CControlUI*> SortButtonsAfter(uikit::CContainerUI& heading_row, int index) {
    std::vector<uikit::CControlUI*> buttons;
    for (int i = index + 1; i < heading_row.GetCount(); ++i) {
        uikit::CControlUI* item = heading_row.GetItemAt(i);
        if (!dynamic_cast<uikit::CButtonUI*>(item)) break;
        buttons.push_back(item);
    }
    return buttons;
}

int SortButtonWidth(const uikit::CControlUI& button) { return button.GetPadding().left + button.GetFixedWidth(); }

// The width the heading's words take, with its text padding; the whole of `room` when they
// cannot be measured.
int WordsWidth(const uikit::CControlUI& heading, int room) {
    const auto* label = dynamic_cast<const uikit::CLabelUI*>(&heading);
    if (!label || !heading.GetManager()) return room;
    const std::optional<uikit::TextFit> fit = heading.MeasureTextFit(*heading.GetManager());
    const int words = fit ? fit->needed.cx : 0;
    return words + label->GetTextPadding().left + label->GetTextPadding().right;
}

// A heading with sort buttons takes its words' width and the buttons follow at once, so that
// they read as its own; the rest of the column is room after the buttons. A heading without
// them spans its column.
void FitHeading(uikit::CControlUI& heading, const std::vector<uikit::CControlUI*>& buttons, int column_width) {
    int buttons_width = 0;
    for (const uikit::CControlUI* button : buttons) buttons_width = std::max(buttons_width, SortButtonWidth(*button));
    const int room = std::max(0, column_width - buttons_width);
    heading.SetPadding({});
    heading.SetFixedWidth(buttons.empty() ? room : std::min(WordsWidth(heading, room), room));
    for (uikit::CControlUI* button : buttons) {
        uikit::UiRect padding = button->GetPadding();
        padding.right = std::max(0, column_width - heading.GetFixedWidth() - SortButtonWidth(*button));
        button->SetPadding(padding);
    }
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
        FitHeading(*heading, SortButtonsAfter(*heading_row, i), width);
        ++column;
    }
}

}  // namespace app
