#include "uikit/container.h"

#include <algorithm>

#include "uikit/attributes.h"
#include "uikit/canvas.h"
#include "uikit/paint_manager.h"

namespace uikit {
namespace {
constexpr int kScrollBarWidth = 8;
constexpr UiColor kScrollThumbColor = 0x80808080;
}  // namespace

std::string CContainerUI::GetClass() const { return "ContainerUI"; }

bool CContainerUI::Add(CControlUI* control) {
    return AddAt(control, static_cast<int>(items_.size()));
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
    std::unique_ptr<CControlUI> owned(control);
    if (!owned || index < 0 || index > static_cast<int>(items_.size())) return false;
    control->SetManager(GetManager(), this);
    items_.insert(items_.begin() + index, std::move(owned));
    NeedUpdate();
    return true;
}

bool CContainerUI::Remove(CControlUI* control) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == control) return CContainerUI::RemoveAt(static_cast<int>(i));
    }
    return false;
}

bool CContainerUI::RemoveAt(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    // Take the item out before deleting it, so nothing finds it half destroyed.
    std::unique_ptr<CControlUI> removed = std::move(items_[index]);
    items_.erase(items_.begin() + index);
    removed.reset();
    NeedUpdate();
    return true;
}

void CContainerUI::RemoveAll() {
    std::vector<std::unique_ptr<CControlUI>> removed;
    removed.swap(items_);
    removed.clear();
    scroll_y_ = 0;
    NeedUpdate();
}

int CContainerUI::GetCount() const { return static_cast<int>(items_.size()); }

CControlUI* CContainerUI::GetItemAt(int index) const {
    if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
    return items_[index].get();
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == control) return static_cast<int>(i);
    }
    return -1;
}

CControlUI* CContainerUI::GetChildAt(int index) const {
    // Not GetItemAt: a list's items are its rows, its children are its header and body.
    if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
    return items_[index].get();
}

void CContainerUI::SetInset(UiRect inset) {
    inset_ = inset;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
    child_padding_ = padding;
    NeedUpdate();
}

int CContainerUI::GetScrollRange() const {
    UiRect inner = pos_.Deflate(inset_);
    return std::max(0, content_height_ - inner.Height());
}

void CContainerUI::SetScrollPos(int y) {
    y = std::clamp(y, 0, GetScrollRange());
    if (y == scroll_y_) return;
    scroll_y_ = y;
    ScrollContent();
    Invalidate();
}

void CContainerUI::EnsureVisible(CControlUI* item) {
    if (!item) return;
    UiRect inner = InnerRect();
    const UiRect& r = item->GetPos();
    if (r.top < inner.top) {
        SetScrollPos(scroll_y_ - (inner.top - r.top));
    } else if (r.bottom > inner.bottom) {
        SetScrollPos(scroll_y_ + (r.bottom - inner.bottom));
    }
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
    CControlUI::SetManager(manager, parent);
    for (auto& item : items_) item->SetManager(manager, this);
}

void CContainerUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "inset") {
        if (auto rect = ParseRect(value)) SetInset(*rect);
    } else if (name == "childpadding") {
        if (auto v = ParseInt(value)) SetChildPadding(*v);
    } else if (name == "vscrollbar") {
        EnableVScroll(ParseBool(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

UiRect CContainerUI::InnerRect() const {
    UiRect inner = pos_.Deflate(inset_);
    if (vscroll_enabled_ && content_height_ > inner.Height()) inner.right -= kScrollBarWidth;
    if (inner.right < inner.left) inner.right = inner.left;
    if (inner.bottom < inner.top) inner.bottom = inner.top;
    return inner;
}

void CContainerUI::PlaceFloatItem(CControlUI* item, const UiRect&) {
    const UiRect& fp = item->GetFloatPos();
    UiSize size = item->EstimateSize({pos_.Width(), pos_.Height()});
    int width = size.cx > 0 ? size.cx : fp.Width();
    int height = size.cy > 0 ? size.cy : fp.Height();
    int left = pos_.left + fp.left;
    int top = pos_.top + fp.top;
    item->SetPos({left, top, left + width, top + height});
}

void CContainerUI::SetPos(UiRect pos) {
    CControlUI::SetPos(pos);
    UiRect inner = InnerRect();
    for (auto& item : items_) {
        if (!item->IsOwnVisible()) continue;
        if (item->IsFloat()) {
            PlaceFloatItem(item.get(), inner);
            continue;
        }
        const UiRect& pad = item->GetPadding();
        item->SetPos(inner.Deflate(pad));
    }
}

CControlUI* CContainerUI::FindControlAt(UiPoint point) {
    if (!IsOwnVisible() || !pos_.Contains(point)) return nullptr;
    UiRect inner = InnerRect();
    const auto [first, end] = ItemsOnShow();
    for (int i = end - 1; i >= first; --i) {
        CControlUI* item = items_[i].get();
        if (!item->IsFloat() && !inner.Contains(point)) continue;
        if (CControlUI* found = item->FindControlAt(point)) return found;
    }
    return IsMouseEnabled() ? this : nullptr;
}

void CContainerUI::DoEvent(TEventUI& event) {
    if (event.Type == UiEventType::kScrollWheel && vscroll_enabled_ && GetScrollRange() > 0) {
        int delta = static_cast<int>(static_cast<LPARAM>(event.wParam));
        int lines = delta / 120;
        if (lines == 0) lines = delta > 0 ? 1 : -1;
        SetScrollPos(scroll_y_ - lines * 3 * kScrollLine);
        return;
    }
    CControlUI::DoEvent(event);
}

void CContainerUI::DoPaint(UiCanvas& canvas, const UiRect& dirty) {
    UiRect area = pos_.Intersect(dirty);
    if (area.IsEmpty()) return;
    CControlUI::DoPaint(canvas, dirty);
    UiRect inner = InnerRect();
    canvas.PushClip(area);
    const auto [first, end] = ItemsOnShow();
    for (int i = first; i < end; ++i) {
        CControlUI* item = items_[i].get();
        if (!item->IsOwnVisible()) continue;
        if (item->IsFloat()) {
            item->DoPaint(canvas, area);
        } else {
            // Checked before clipping: a list of many rows clips for its visible rows only.
            UiRect clip = inner.Intersect(area);
            if (clip.Intersect(item->GetPos()).IsEmpty()) continue;
            canvas.PushClip(clip);
            item->DoPaint(canvas, clip);
            canvas.PopClip();
        }
    }
    canvas.PopClip();
    PaintScrollBar(canvas);
}

void CContainerUI::PaintScrollBar(UiCanvas& canvas) {
    int range = GetScrollRange();
    if (!vscroll_enabled_ || range <= 0) return;
    UiRect inner = pos_.Deflate(inset_);
    int track = inner.Height();
    int thumb = std::max(16, track * track / std::max(1, content_height_));
    int top = inner.top + (track - thumb) * scroll_y_ / range;
    canvas.FillRect({inner.right - kScrollBarWidth + 2, top, inner.right - 2, top + thumb},
                    kScrollThumbColor);
}

}  // namespace uikit
