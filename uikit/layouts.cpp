#include "uikit/layouts.h"

#include <algorithm>

#include "uikit/attributes.h"

namespace uikit {
namespace {

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// One pass of a stacking layout along one axis. `along` and `across` pick the axis.
struct Axis {
    bool vertical;
    int Length(const UiRect& r) const { return vertical ? r.Height() : r.Width(); }
    int Breadth(const UiRect& r) const { return vertical ? r.Width() : r.Height(); }
    int Fixed(UiSize s) const { return vertical ? s.cy : s.cx; }
    int FixedAcross(UiSize s) const { return vertical ? s.cx : s.cy; }
    int PadBefore(const UiRect& p) const { return vertical ? p.top : p.left; }
    int PadAfter(const UiRect& p) const { return vertical ? p.bottom : p.right; }
    int PadStart(const UiRect& p) const { return vertical ? p.left : p.top; }
    int PadEnd(const UiRect& p) const { return vertical ? p.right : p.bottom; }
    int Min(const CControlUI& c) const { return vertical ? c.GetMinHeight() : c.GetMinWidth(); }
    int Max(const CControlUI& c) const { return vertical ? c.GetMaxHeight() : c.GetMaxWidth(); }
    int MinAcross(const CControlUI& c) const { return vertical ? c.GetMinWidth() : c.GetMinHeight(); }
    int MaxAcross(const CControlUI& c) const { return vertical ? c.GetMaxWidth() : c.GetMaxHeight(); }
};

// Places the stacked items inside `inner`, starting `offset` pixels before its start; returns
// the length the items take.
int Stack(const std::vector<std::unique_ptr<CControlUI>>& items, const UiRect& inner,
          int child_padding, int offset, const Axis& axis) {
    UiSize available{inner.Width(), inner.Height()};
    int fixed_total = 0;
    int stretch_count = 0;
    int shown = 0;
    for (const auto& item : items) {
        if (!item->IsOwnVisible() || item->IsFloat()) continue;
        ++shown;
        const UiRect& pad = item->GetPadding();
        fixed_total += axis.PadBefore(pad) + axis.PadAfter(pad);
        int length = axis.Fixed(item->EstimateSize(available));
        if (length > 0) {
            fixed_total += Clamp(length, axis.Min(*item), axis.Max(*item));
        } else {
            ++stretch_count;
        }
    }
    if (shown > 1) fixed_total += (shown - 1) * child_padding;
    int spare = std::max(0, axis.Length(inner) - fixed_total);
    int stretch_each = stretch_count > 0 ? spare / stretch_count : 0;
    int stretch_rest = stretch_count > 0 ? spare - stretch_each * stretch_count : 0;

    int start = axis.vertical ? inner.top : inner.left;
    int cursor = start - offset;
    int stretched = 0;
    bool first = true;
    for (const auto& item : items) {
        if (!item->IsOwnVisible() || item->IsFloat()) continue;
        if (!first) cursor += child_padding;
        first = false;
        const UiRect& pad = item->GetPadding();
        UiSize size = item->EstimateSize(available);
        int length = axis.Fixed(size);
        if (length > 0) {
            length = Clamp(length, axis.Min(*item), axis.Max(*item));
        } else {
            ++stretched;
            length = stretch_each + (stretched == stretch_count ? stretch_rest : 0);
            length = Clamp(length, axis.Min(*item), axis.Max(*item));
        }
        int breadth = axis.FixedAcross(size);
        if (breadth <= 0) breadth = axis.Breadth(inner) - axis.PadStart(pad) - axis.PadEnd(pad);
        breadth = Clamp(breadth, axis.MinAcross(*item), axis.MaxAcross(*item));
        cursor += axis.PadBefore(pad);
        int across = (axis.vertical ? inner.left : inner.top) + axis.PadStart(pad);
        if (axis.vertical) {
            item->SetPos({across, cursor, across + breadth, cursor + length});
        } else {
            item->SetPos({cursor, across, cursor + length, across + breadth});
        }
        cursor += length + axis.PadAfter(pad);
    }
    return cursor - (start - offset);
}

}  // namespace

std::string CVerticalLayoutUI::GetClass() const { return "VerticalLayoutUI"; }

void CVerticalLayoutUI::SetPos(UiRect pos) {
    CControlUI::SetPos(pos);
    // Lay out once to learn the content height; again when a scroll bar now takes room.
    UiRect before = InnerRect();
    int content = Stack(items_, before, GetChildPadding(), GetScrollPos(), Axis{true});
    SetContentHeight(content);
    UiRect inner = InnerRect();
    if (!(inner == before)) Stack(items_, inner, GetChildPadding(), GetScrollPos(), Axis{true});
    if (GetScrollPos() > GetScrollRange()) SetScrollPos(GetScrollRange());
    for (auto& item : items_) {
        if (item->IsOwnVisible() && item->IsFloat()) PlaceFloatItem(item.get(), inner);
    }
}

std::string CHorizontalLayoutUI::GetClass() const { return "HorizontalLayoutUI"; }

void CHorizontalLayoutUI::SetPos(UiRect pos) {
    CControlUI::SetPos(pos);
    UiRect inner = InnerRect();
    Stack(items_, inner, GetChildPadding(), 0, Axis{false});
    for (auto& item : items_) {
        if (item->IsOwnVisible() && item->IsFloat()) PlaceFloatItem(item.get(), inner);
    }
}

std::string CTabLayoutUI::GetClass() const { return "TabLayoutUI"; }

bool CTabLayoutUI::SelectItem(int index) {
    if (index < 0 || index >= GetCount()) return false;
    cur_sel_ = index;
    ShowOnly(index);
    return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* page) { return SelectItem(GetItemIndex(page)); }

void CTabLayoutUI::ShowOnly(int index) {
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == index);
    NeedUpdate();
}

bool CTabLayoutUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index)) return false;
    if (cur_sel_ < 0 && control->IsOwnVisible()) {
        cur_sel_ = index;
    } else {
        if (cur_sel_ >= index) ++cur_sel_;
        control->SetVisible(false);
    }
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control) {
    int index = GetItemIndex(control);
    if (!CContainerUI::Remove(control)) return false;
    if (index == cur_sel_) {
        cur_sel_ = -1;
        if (GetCount() > 0) SelectItem(0);
    } else if (index < cur_sel_) {
        --cur_sel_;
    }
    return true;
}

void CTabLayoutUI::RemoveAll() {
    CContainerUI::RemoveAll();
    cur_sel_ = -1;
}

void CTabLayoutUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "selectedid") {
        if (auto v = ParseInt(value)) {
            if (!SelectItem(*v)) pending_sel_ = *v;
        }
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

void CTabLayoutUI::DoInit() {
    if (pending_sel_ >= 0) SelectItem(pending_sel_);
    pending_sel_ = -1;
}

}  // namespace uikit
