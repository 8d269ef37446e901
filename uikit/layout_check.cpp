#include "uikit/layout_check.h"

#include <functional>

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

}  // namespace uikit
