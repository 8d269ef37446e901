#include "uikit/layout_check.h"

#include <algorithm>
#include <functional>

#include "uikit/button.h"
#include "uikit/edit.h"
#include "uikit/layouts.h"

namespace uikit {
namespace {

void ForEachVisible(CControlUI& control, const std::function<void(CControlUI&)>& visit) {
    if (!control.IsVisible()) return;
    visit(control);
    for (int i = 0; i < control.GetChildCount(); ++i) {
        if (CControlUI* child = control.GetChildAt(i)) ForEachVisible(*child, visit);
    }
}

bool IsStackingLayout(const CControlUI& control) {
    return dynamic_cast<const CVerticalLayoutUI*>(&control) || dynamic_cast<const CHorizontalLayoutUI*>(&control);
}

std::string RectText(const UiRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

std::string SizeText(UiSize size) { return std::to_string(size.cx) + "x" + std::to_string(size.cy); }

// The items a layout places itself: visible, not floating, with some area.
std::vector<CControlUI*> PlacedItems(const CControlUI& layout) {
    std::vector<CControlUI*> items;
    for (int i = 0; i < layout.GetChildCount(); ++i) {
        CControlUI* item = layout.GetChildAt(i);
        if (item && item->IsOwnVisible() && !item->IsFloat() && !item->GetPos().IsEmpty()) items.push_back(item);
    }
    return items;
}

// `contains_items`: the layout must hold its items within itself; the window's root is as wide
// as the window, which the program sizes itself.
void CheckPlacement(const CContainerUI& layout, bool contains_items, std::vector<LayoutFault>& faults) {
    const std::vector<CControlUI*> items = PlacedItems(layout);
    for (size_t i = 0; i < items.size(); ++i) {
        const UiRect& pos = items[i]->GetPos();
        for (size_t j = i + 1; j < items.size(); ++j) {
            if (!pos.Intersect(items[j]->GetPos()).IsEmpty()) {
                faults.push_back({DescribeControl(*items[i]), items[i]->GetText(),
                                  "overlaps " + DescribeControl(*items[j]) + " (" + RectText(pos) + " and " +
                                      RectText(items[j]->GetPos()) + ")"});
            }
        }
        if (contains_items && !layout.IsVScrollEnabled() && pos.Intersect(layout.GetPos()) != pos) {
            faults.push_back({DescribeControl(*items[i]), items[i]->GetText(),
                              "sticks out of " + DescribeControl(layout) + " (" + RectText(pos) + " in " +
                                  RectText(layout.GetPos()) + ")"});
        }
    }
}

// A label that shows words of its own and is not itself clickable.
const CLabelUI* AsWordsLabel(const CControlUI& control) {
    if (dynamic_cast<const CButtonUI*>(&control) || dynamic_cast<const CEditUI*>(&control)) return nullptr;
    const auto* label = dynamic_cast<const CLabelUI*>(&control);
    return label && !label->GetText().empty() ? label : nullptr;
}

bool IsPictureButton(const CControlUI& control) {
    return dynamic_cast<const CButtonUI*>(&control) && !dynamic_cast<const COptionUI*>(&control) &&
           control.GetText().empty();
}

struct Span {
    int left = 0;
    int right = 0;
};

// Where a label's words are drawn along its row.
Span WordsSpan(const CLabelUI& label, CPaintManagerUI& manager) {
    const UiRect room = label.GetPos().Deflate(label.GetTextPadding());
    const std::optional<TextFit> fit = label.MeasureTextFit(manager);
    const int width = std::min(fit ? fit->needed.cx : 0, room.Width());
    if (label.GetTextStyle() & DT_RIGHT) return {room.right - width, room.right};
    if (label.GetTextStyle() & DT_CENTER) {
        const int left = room.left + (room.Width() - width) / 2;
        return {left, left + width};
    }
    return {room.left, room.left + width};
}

int Gap(Span a, Span b) { return std::max({0, a.left - b.right, b.left - a.right}); }

// The picture buttons of a row against the label each follows.
void CheckRowMarks(const CContainerUI& row, CPaintManagerUI& manager, std::vector<LayoutFault>& faults) {
    const std::vector<CControlUI*> items = PlacedItems(row);
    std::vector<const CLabelUI*> labels;
    for (CControlUI* item : items) {
        if (const CLabelUI* label = AsWordsLabel(*item)) labels.push_back(label);
    }
    const int row_end = row.GetPos().right - row.GetInset().right;
    const CLabelUI* owner = nullptr;
    size_t owner_index = 0;
    for (CControlUI* item : items) {
        if (const CLabelUI* label = AsWordsLabel(*item)) {
            owner = label;
            owner_index = std::find(labels.begin(), labels.end(), label) - labels.begin();
            continue;
        }
        if (!IsPictureButton(*item)) owner = nullptr;
        if (!owner) continue;
        const UiRect& pos = item->GetPos();
        const int column_end = owner_index + 1 < labels.size() ? labels[owner_index + 1]->GetPos().left : row_end;
        if (pos.left < owner->GetPos().left || pos.right > column_end) {
            faults.push_back({DescribeControl(*item), owner->GetText(),
                              "lies outside the column of " + DescribeControl(*owner) + " (" + RectText(pos) +
                                  ", column " + std::to_string(owner->GetPos().left) + " to " +
                                  std::to_string(column_end) + ")"});
        }
        const Span mark{pos.left, pos.right};
        const int own_gap = Gap(mark, WordsSpan(*owner, manager));
        for (const CLabelUI* other : labels) {
            if (other == owner) continue;
            const int gap = Gap(mark, WordsSpan(*other, manager));
            if (gap > own_gap) continue;
            faults.push_back({DescribeControl(*item), owner->GetText(),
                              "stands " + std::to_string(gap) + " from the words \"" + other->GetText() +
                                  "\" and " + std::to_string(own_gap) + " from its own"});
        }
    }
}

}  // namespace

std::string DescribeControl(const CControlUI& control) {
    if (!control.GetName().empty()) return control.GetName();
    std::string described = control.GetClass();
    for (const CControlUI* up = control.GetParent(); up; up = up->GetParent()) {
        if (!up->GetName().empty()) return described + " in " + up->GetName();
    }
    return described;
}

std::vector<LayoutFault> FindCutTexts(CControlUI& root, CPaintManagerUI& manager) {
    std::vector<LayoutFault> faults;
    ForEachVisible(root, [&](CControlUI& control) {
        const std::optional<TextFit> fit = control.MeasureTextFit(manager);
        if (!fit || fit->Fits() || control.GetPos().IsEmpty()) return;
        faults.push_back({DescribeControl(control), fit->text,
                          "needs " + SizeText(fit->needed) + " in " + SizeText(fit->room)});
    });
    return faults;
}

std::vector<LayoutFault> FindMisplacedControls(CControlUI& root) {
    std::vector<LayoutFault> faults;
    ForEachVisible(root, [&](CControlUI& control) {
        if (IsStackingLayout(control)) CheckPlacement(static_cast<CContainerUI&>(control), &control != &root, faults);
    });
    return faults;
}

std::vector<LayoutFault> FindStrayMarks(CControlUI& root, CPaintManagerUI& manager) {
    std::vector<LayoutFault> faults;
    ForEachVisible(root, [&](CControlUI& control) {
        if (auto* row = dynamic_cast<CHorizontalLayoutUI*>(&control)) CheckRowMarks(*row, manager, faults);
        if (dynamic_cast<COptionUI*>(&control) && control.GetText().empty() && !control.GetPos().IsEmpty()) {
            faults.push_back({DescribeControl(control), "", "has no words of its own beside its indicator"});
        }
    });
    return faults;
}

}  // namespace uikit
