#include "uikit/list.h"

#include <algorithm>
#include <tuple>

#include "uikit/attributes.h"
#include "uikit/canvas.h"
#include "uikit/messages.h"
#include "uikit/paint_manager.h"

namespace uikit {
namespace {

constexpr int kDefaultHeaderHeight = 22;

// Rows within this many visible heights of the view are built; rows beyond twice that are
// emptied, so a row scrolled a little out and back keeps its controls.
constexpr int kBuildPages = 1;
constexpr int kKeepPages = 2 * kBuildPages;

CListContainerElementUI* AsBuildableRow(CControlUI* control) {
    return dynamic_cast<CListContainerElementUI*>(control);
}

// The band `pages` visible heights above and below the view.
UiRect BandAround(const UiRect& view, int pages) {
    const int reach = view.Height() * pages;
    return {view.left, view.top - reach, view.right, view.bottom + reach};
}

bool Overlaps(const UiRect& row, const UiRect& band) { return row.bottom > band.top && row.top < band.bottom; }

UiColor RowBackground(const IListItemUI& row, const ListItemStyle& style, UINT state) {
    if (row.IsSelected()) return style.selected_bk_color;
    if (state & UISTATE_HOT) return style.hot_bk_color;
    return style.bk_color;
}

}  // namespace

// The row may be gone after the click is reported (a receiver may rebuild the list), so only
// values copied beforehand are used.
void PressListRow(IListItemUI& row, bool double_click) {
    IListOwnerUI* owner = row.GetOwner();
    if (!owner) return;
    int index = row.GetIndex();
    owner->SelectItem(index);
    owner->OnItemClick(index, double_click);
}

void ReindexRows(const CContainerUI& rows, int from) {
    for (int i = from < 0 ? 0 : from; i < rows.GetCount(); ++i) {
        if (IListItemUI* row = AsListItem(rows.GetItemAt(i))) row->SetIndex(i);
    }
}

int SelectionAfterRemoval(int selected, int removed) {
    if (removed == selected) return -1;
    return removed < selected ? selected - 1 : selected;
}

bool MoveSelectionMark(const CContainerUI& rows, int& selected, int index) {
    if (selected >= 0) {
        if (IListItemUI* row = AsListItem(rows.GetItemAt(selected))) row->Select(false);
        selected = -1;
    }
    IListItemUI* row = AsListItem(rows.GetItemAt(index));
    if (!row || !row->Select(true)) return false;
    selected = index;
    return true;
}

void ReportRowClick(CPaintManagerUI* manager, CControlUI* row, bool activate) {
    if (row && manager) manager->SendNotify(row, activate ? kNotifyItemActivate : kNotifyItemClick);
}

bool ListItemStyle::SetAttribute(std::string_view name, std::string_view value) {
    auto color = [&](UiColor& target) {
        if (auto c = ParseColor(value)) target = *c;
        return true;
    };
    if (name == "itemfont") {
        if (auto v = ParseInt(value)) font = *v;
        return true;
    }
    if (name == "itemalign") {
        text_style &= ~(DT_CENTER | DT_RIGHT);
        if (value.find("center") != std::string_view::npos) text_style |= DT_CENTER;
        if (value.find("right") != std::string_view::npos) text_style |= DT_RIGHT;
        return true;
    }
    if (name == "itemtextpadding") {
        if (auto r = ParseRect(value)) text_padding = *r;
        return true;
    }
    if (name == "itemshowhtml") {
        show_html = ParseBool(value);
        return true;
    }
    if (name == "itemtextcolor") return color(text_color);
    if (name == "itembkcolor") return color(bk_color);
    if (name == "itemselectedtextcolor") return color(selected_text_color);
    if (name == "itemselectedbkcolor") return color(selected_bk_color);
    if (name == "itemhottextcolor") return color(hot_text_color);
    if (name == "itemhotbkcolor") return color(hot_bk_color);
    if (name == "itemdisabledtextcolor") return color(disabled_text_color);
    if (name == "itemlinecolor") return color(line_color);
    return false;
}

IListItemUI* AsListItem(CControlUI* control) { return dynamic_cast<IListItemUI*>(control); }

CListHeaderItemUI::CListHeaderItemUI() { SetTextStyle(DT_CENTER | DT_VCENTER | DT_SINGLELINE); }

std::string CListHeaderItemUI::GetClass() const { return "ListHeaderItemUI"; }

void CListHeaderItemUI::SetAttribute(std::string_view name, std::string_view value) {
    if (!images_.SetAttribute(name, value)) CLabelUI::SetAttribute(name, value);
}

void CListHeaderItemUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UiEventType::kButtonDown:
        case UiEventType::kDblClick:
            BeginPress();
            return;
        case UiEventType::kButtonUp:
            if (EndPress(event.ptMouse)) SendNotify(kNotifyHeaderClick);
            return;
        case UiEventType::kMouseEnter:
            SetHot(true);
            return;
        case UiEventType::kMouseLeave:
            SetHot(false);
            return;
        default:
            CLabelUI::DoEvent(event);
    }
}

void CListHeaderItemUI::PaintStatusImage(UiCanvas& canvas) {
    images_.DrawFirst(PaintState(), {ImageState::kPushed, ImageState::kHot},
                      [&](const std::string& image) { return DrawImage(canvas, image); });
}

std::string CListHeaderUI::GetClass() const { return "ListHeaderUI"; }

UiSize CListHeaderUI::EstimateSize(UiSize available) {
    UiSize size = CHorizontalLayoutUI::EstimateSize(available);
    if (size.cy > 0) return size;
    for (int i = 0; i < GetCount(); ++i) {
        int height = GetItemAt(i)->GetFixedHeight();
        if (height > size.cy) size.cy = height;
    }
    if (size.cy == 0) size.cy = kDefaultHeaderHeight;
    return size;
}

CListBodyUI::CListBodyUI() { EnableVScroll(true); }

std::string CListBodyUI::GetClass() const { return "ListBodyUI"; }

void CListBodyUI::SetPos(UiRect pos) {
    CControlUI::SetPos(pos);
    const UiRect before = InnerRect();
    if (!MeasureRows(before)) {
        CVerticalLayoutUI::SetPos(pos);
        BuildAndReleaseStackedRows();
        return;
    }
    // Measured again when a scroll bar now takes room.
    if (!(InnerRect() == before)) MeasureRows(InnerRect());
    if (GetScrollPos() > GetScrollRange()) SetScrollPos(GetScrollRange());
    PlaceRowsNearView();
}

bool CListBodyUI::AddAt(CControlUI* control, int index) {
    measured_ = false;
    return CVerticalLayoutUI::AddAt(control, index);
}

bool CListBodyUI::RemoveAt(int index) {
    CControlUI* row = GetItemAt(index);
    if (!row) return false;
    std::erase(built_rows_, row);
    measured_ = false;
    return CVerticalLayoutUI::RemoveAt(index);
}

void CListBodyUI::RemoveAll() {
    built_rows_.clear();
    measured_ = false;
    placed_first_ = placed_end_ = 0;
    CVerticalLayoutUI::RemoveAll();
}

void CListBodyUI::PrepareRow(int index) {
    CListContainerElementUI* row = AsBuildableRow(GetItemAt(index));
    if (row && !row->IsBuilt()) BuildRow(*row);
    if (!measured_) {
        // Placed at once, so what it holds has a place before the next layout pass.
        if (row) row->SetPos(row->GetPos());
        return;
    }
    GetItemAt(index)->SetPos(MeasuredRect(index));
}

void CListBodyUI::ScrollContent() {
    if (!measured_) {
        CVerticalLayoutUI::ScrollContent();
        return;
    }
    PlaceRowsNearView();
}

std::pair<int, int> CListBodyUI::ItemsOnShow() const {
    if (!measured_) return CVerticalLayoutUI::ItemsOnShow();
    return {placed_first_, placed_end_};
}

bool CListBodyUI::MeasureRows(const UiRect& inner) {
    measured_ = false;
    const UiSize available{inner.Width(), inner.Height()};
    row_tops_.resize(items_.size());
    row_bottoms_.resize(items_.size());
    int cursor = 0;
    bool first = true;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        CControlUI& item = *items_[i];
        if (item.IsFloat()) return false;
        if (item.IsOwnVisible()) {
            const int asked = item.EstimateSize(available).cy;
            if (asked <= 0) return false;
            if (!first) cursor += GetChildPadding();
            first = false;
            const UiRect& pad = item.GetPadding();
            const int height = std::clamp(asked, item.GetMinHeight(), item.GetMaxHeight());
            cursor += pad.top;
            row_tops_[i] = cursor;
            cursor += height;
            row_bottoms_[i] = cursor;
            cursor += pad.bottom;
        } else {
            row_tops_[i] = row_bottoms_[i] = cursor;
        }
    }
    SetContentHeight(cursor);
    measured_ = true;
    return true;
}

std::pair<int, int> CListBodyUI::RowsNear(int pages) const {
    const UiRect view = InnerRect();
    const UiRect band = BandAround(view, pages);
    const int content_top = view.top - GetScrollPos();
    const auto first = std::upper_bound(row_bottoms_.begin(), row_bottoms_.end(), band.top - content_top);
    const auto end = std::lower_bound(first, row_bottoms_.end(), band.bottom - content_top);
    // The row whose bottom passes the band's bottom may still start inside it.
    int last = static_cast<int>(end - row_bottoms_.begin());
    if (last < static_cast<int>(row_tops_.size()) && row_tops_[last] < band.bottom - content_top) ++last;
    return {static_cast<int>(first - row_bottoms_.begin()), last};
}

UiRect CListBodyUI::MeasuredRect(int index) const {
    const UiRect inner = InnerRect();
    CControlUI& item = *items_[index];
    const UiRect& pad = item.GetPadding();
    int width = item.EstimateSize({inner.Width(), inner.Height()}).cx;
    if (width <= 0) width = inner.Width() - pad.left - pad.right;
    width = std::clamp(width, item.GetMinWidth(), item.GetMaxWidth());
    const int content_top = inner.top - GetScrollPos();
    const int left = inner.left + pad.left;
    return {left, content_top + row_tops_[index], left + width, content_top + row_bottoms_[index]};
}

void CListBodyUI::PlaceRowsNearView() {
    rows_placed_ = 0;
    if (InnerRect().Height() <= 0) {
        placed_first_ = placed_end_ = 0;
        return;
    }
    std::tie(placed_first_, placed_end_) = RowsNear(kBuildPages);
    for (int i = placed_first_; i < placed_end_; ++i) {
        CControlUI& item = *items_[i];
        if (!item.IsOwnVisible()) continue;
        if (CListContainerElementUI* row = AsBuildableRow(&item); row && !row->IsBuilt()) BuildRow(*row);
        item.SetPos(MeasuredRect(i));
        ++rows_placed_;
    }
    const auto [keep_first, keep_end] = RowsNear(kKeepPages);
    ReleaseRowsOutside(keep_first, keep_end);
}

void CListBodyUI::BuildRow(CListContainerElementUI& row) {
    row.Build();
    built_rows_.push_back(&row);
}

void CListBodyUI::ReleaseRowsOutside(int first, int end) {
    std::erase_if(built_rows_, [&](CListContainerElementUI* row) {
        const int index = row->GetIndex();
        if ((index >= first && index < end) || row->IsSelected()) return false;
        row->Unbuild();
        return true;
    });
}

void CListBodyUI::BuildAndReleaseStackedRows() {
    rows_placed_ = GetCount();
    const UiRect view = InnerRect();
    if (view.Height() <= 0) return;
    const UiRect build_band = BandAround(view, kBuildPages);
    const UiRect keep_band = BandAround(view, kKeepPages);
    for (auto& item : items_) {
        CListContainerElementUI* row = item->IsOwnVisible() ? AsBuildableRow(item.get()) : nullptr;
        if (!row || row->IsBuilt() || !Overlaps(row->GetPos(), build_band)) continue;
        BuildRow(*row);
        row->SetPos(row->GetPos());
    }
    std::erase_if(built_rows_, [&](CListContainerElementUI* row) {
        if (row->IsSelected() || Overlaps(row->GetPos(), keep_band)) return false;
        row->Unbuild();
        return true;
    });
}

std::string CListLabelElementUI::GetClass() const { return "ListLabelElementUI"; }

void CListLabelElementUI::PaintBkColor(UiCanvas& canvas) {
    if (!owner_) {
        CLabelUI::PaintBkColor(canvas);
        return;
    }
    UiColor color = RowBackground(*this, owner_->GetItemStyle(), button_state_);
    if (color == 0 && GetBkColor() != 0) color = GetBkColor();
    if (color != 0) canvas.FillRect(pos_, color);
}

void CListLabelElementUI::PaintText(UiCanvas& canvas) {
    if (!owner_) {
        CLabelUI::PaintText(canvas);
        return;
    }
    const ListItemStyle& style = owner_->GetItemStyle();
    UiColor color = !IsEnabled()                      ? style.disabled_text_color
                    : selected_                       ? style.selected_text_color
                    : (button_state_ & UISTATE_HOT) ? style.hot_text_color
                                                      : style.text_color;
    int font = GetFont() >= 0 ? GetFont() : style.font;
    canvas.DrawText(pos_.Deflate(style.text_padding), GetText(), color, font, style.text_style,
                    style.show_html || IsShowHtml());
}

std::string CListContainerElementUI::GetClass() const { return "ListContainerElementUI"; }

void CListContainerElementUI::SetBuilder(Builder builder) {
    RemoveAll();
    builder_ = std::move(builder);
    built_ = !builder_;
}

// The row keeps its size whether it holds its controls or not, so building and emptying it
// lay out nothing else: its controls are added apart from the window and placed with the row.
void CListContainerElementUI::Build() {
    if (built_) return;
    built_ = true;
    CPaintManagerUI* manager = GetManager();
    CControlUI* parent = GetParent();
    SetManager(nullptr, parent);
    builder_(*this);
    SetManager(manager, parent);
}

void CListContainerElementUI::Unbuild() {
    if (!built_ || !builder_) return;
    Invalidate();
    // Taken out before they are deleted, so nothing finds them half destroyed.
    std::vector<std::unique_ptr<CControlUI>> removed;
    removed.swap(items_);
    removed.clear();
    built_ = false;
}

void CListContainerElementUI::PaintBkColor(UiCanvas& canvas) {
    UiColor color = 0;
    if (owner_) {
        const ListItemStyle& style = owner_->GetItemStyle();
        if (selected_) {
            color = style.selected_bk_color;
        } else if (button_state_ & UISTATE_HOT) {
            color = style.hot_bk_color;
        }
    }
    if (color == 0) color = GetBkColor();
    if (color == 0 && owner_) color = owner_->GetItemStyle().bk_color;
    if (color != 0) canvas.FillRect(pos_, color);
}

CListUI::CListUI() : header_(new CListHeaderUI), body_(new CListBodyUI) {
    CContainerUI::AddAt(header_, 0);
    CContainerUI::AddAt(body_, 1);
}

std::string CListUI::GetClass() const { return "ListUI"; }

bool CListUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CListUI::AddAt(CControlUI* control, int index) {
    // Rows first: a list is filled with thousands of them, and a row is no header.
    IListItemUI* row = AsListItem(control);
    if (!row) {
        if (auto* header = dynamic_cast<CListHeaderUI*>(control)) {
            CContainerUI::Remove(header_);
            header_ = header;
            return CContainerUI::AddAt(header, 0);
        }
        if (dynamic_cast<CListHeaderItemUI*>(control)) return header_->Add(control);
    }
    if (!body_->AddAt(control, index)) return false;
    if (row) row->SetOwner(this);
    if (cur_sel_ >= index) ++cur_sel_;
    ReindexRows(*body_, index);
    return true;
}

bool CListUI::Remove(CControlUI* control) { return RemoveAt(GetItemIndex(control)); }

bool CListUI::RemoveAt(int index) {
    if (!body_->RemoveAt(index)) return false;
    cur_sel_ = SelectionAfterRemoval(cur_sel_, index);
    ReindexRows(*body_, index);
    return true;
}

void CListUI::RemoveAll() {
    cur_sel_ = -1;
    body_->RemoveAll();
}

int CListUI::GetCount() const { return body_->GetCount(); }

CControlUI* CListUI::GetItemAt(int index) const {
    CControlUI* row = body_->GetItemAt(index);
    if (row) body_->PrepareRow(index);
    return row;
}

int CListUI::CountBuiltRows() const {
    int built = 0;
    for (int i = 0; i < body_->GetCount(); ++i) {
        const CListContainerElementUI* row = AsBuildableRow(body_->GetItemAt(i));
        if (!row || row->IsBuilt()) ++built;
    }
    return built;
}

int CListUI::GetItemIndex(CControlUI* control) const { return body_->GetItemIndex(control); }

bool CListUI::SelectItem(int index, bool take_focus) {
    if (index == cur_sel_) return true;
    int old = cur_sel_;
    if (!MoveSelectionMark(*body_, cur_sel_, index)) return false;
    EnsureVisible(index);
    if (take_focus) GetItemAt(index)->SetFocus();
    SendNotify(kNotifyItemSelect, static_cast<WPARAM>(index), old);
    return true;
}

void CListUI::OnItemClick(int index, bool activate) {
    ReportRowClick(GetManager(), GetItemAt(index), activate);
}

void CListUI::EnsureVisible(int index) {
    if (index < 0 || index >= GetCount()) return;
    if (GetManager() && GetManager()->IsUpdateNeeded()) GetManager()->UpdateLayout();
    body_->EnsureVisible(GetItemAt(index));
}

void CListUI::Scroll(int dy) { body_->SetScrollPos(body_->GetScrollPos() + dy); }

void CListUI::SetAttribute(std::string_view name, std::string_view value) {
    if (style_.SetAttribute(name, value)) {
        Invalidate();
    } else if (name == "header") {
        header_->SetVisible(value != "hidden");
    } else if (name == "vscrollbar") {
        body_->EnableVScroll(ParseBool(value));
    } else {
        CVerticalLayoutUI::SetAttribute(name, value);
    }
}

void CListUI::DoEvent(TEventUI& event) {
    if (event.Type == UiEventType::kKeyDown) {
        if (event.chKey == VK_UP && cur_sel_ > 0) {
            SelectItem(cur_sel_ - 1);
            return;
        }
        if (event.chKey == VK_DOWN && cur_sel_ + 1 < GetCount()) {
            SelectItem(cur_sel_ + 1);
            return;
        }
    }
    CVerticalLayoutUI::DoEvent(event);
}

}  // namespace uikit
