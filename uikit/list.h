// Lists: a header of cells over a scrolling body of rows. Rows are label rows
// (CListLabelElementUI) or rows that hold any controls (CListContainerElementUI).
#pragma once

#include <functional>

#include "uikit/label.h"
#include "uikit/state_images.h"
#include "uikit/layouts.h"

namespace uikit {

// How a list or a combo draws its rows.
struct ListItemStyle {
    int font = -1;
    UINT text_style = DT_VCENTER | DT_SINGLELINE;
    UiRect text_padding;
    UiColor text_color = 0xFF000000;
    UiColor bk_color = 0;
    UiColor selected_text_color = 0xFF000000;
    UiColor selected_bk_color = 0xFFC1E3FF;
    UiColor hot_text_color = 0xFF000000;
    UiColor hot_bk_color = 0xFFE9F5FF;
    UiColor disabled_text_color = 0xFFCCCCCC;
    UiColor line_color = 0;
    bool show_html = false;

    // Applies an "item..." attribute; false when the name is not one of them.
    bool SetAttribute(std::string_view name, std::string_view value);
};

// The list or combo a row belongs to.
class IListOwnerUI {
public:
    virtual const ListItemStyle& GetItemStyle() const = 0;
    virtual int GetCurSel() const = 0;
    virtual bool SelectItem(int index, bool take_focus = true) = 0;
    // Row `index` was pressed (false) or double-clicked (true): reports it.
    virtual void OnItemClick(int index, bool activate) = 0;

protected:
    ~IListOwnerUI() = default;
};

// What every row offers its owner.
class IListItemUI {
public:
    virtual int GetIndex() const = 0;
    virtual void SetIndex(int index) = 0;
    virtual IListOwnerUI* GetOwner() const = 0;
    virtual void SetOwner(IListOwnerUI* owner) = 0;
    virtual bool IsSelected() const = 0;
    // Marks the row selected without telling the owner; false when it cannot be.
    virtual bool Select(bool selected) = 0;

protected:
    ~IListItemUI() = default;
};

// Returns the row interface of a control, or null when it is no row.
IListItemUI* AsListItem(CControlUI* control);

class CListHeaderItemUI : public CLabelUI {
public:
    CListHeaderItemUI();
    std::string GetClass() const override;
    void SetAttribute(std::string_view name, std::string_view value) override;
    void DoEvent(TEventUI& event) override;

protected:
    void PaintStatusImage(UiCanvas& canvas) override;

private:
    StateImages images_;
};

class CListHeaderUI : public CHorizontalLayoutUI {
public:
    std::string GetClass() const override;
    UiSize EstimateSize(UiSize available) override;
};

class CListContainerElementUI;

// The rows of a list. Rows are measured on each layout pass, but only those near the visible
// part are placed, built and painted; a scroll step places those alone, whatever the count.
class CListBodyUI : public CVerticalLayoutUI {
public:
    CListBodyUI();
    std::string GetClass() const override;
    // Lays the rows out, then builds the rows near the visible part and empties those far from it.
    void SetPos(UiRect pos) override;
    bool AddAt(CControlUI* control, int index) override;
    bool RemoveAt(int index) override;
    void RemoveAll() override;

    // Builds row `index` if it is a row that builds its controls, and places it where the last
    // layout pass measured it.
    void PrepareRow(int index);
    // How many rows the last layout pass or scroll step placed.
    int CountRowsPlacedLastPass() const { return rows_placed_; }

protected:
    void ScrollContent() override;
    std::pair<int, int> ItemsOnShow() const override;

private:
    // Measures the shown rows from the top of the content; false when an item floats or
    // stretches, which leaves the whole layout to the stacking pass.
    bool MeasureRows(const UiRect& inner);
    // The rows whose rectangles cross the band `pages` visible heights around the view.
    std::pair<int, int> RowsNear(int pages) const;
    UiRect MeasuredRect(int index) const;
    void PlaceRowsNearView();
    void BuildRow(CListContainerElementUI& row);
    // Empties the built rows that lie outside rows [first, end) and are not selected.
    void ReleaseRowsOutside(int first, int end);
    // The band-by-band pass of a layout that stacked every row.
    void BuildAndReleaseStackedRows();

    // Per row, the top and bottom of its rectangle below the top of the content.
    std::vector<int> row_tops_;
    std::vector<int> row_bottoms_;
    bool measured_ = false;
    int placed_first_ = 0;
    int placed_end_ = 0;
    int rows_placed_ = 0;
    std::vector<CListContainerElementUI*> built_rows_;
};

// Selects a pressed row through its owner and reports the click.
void PressListRow(IListItemUI& row, bool double_click);

// Row bookkeeping a list and a combo share; `rows` is the container that holds the rows.
// Numbers the rows from `from` on by their place.
void ReindexRows(const CContainerUI& rows, int from);
// The selected index once row `removed` is gone: -1 when it was the selected one.
int SelectionAfterRemoval(int selected, int removed);
// Unmarks row `selected` and marks row `index`; false, with nothing marked, when `index` is no
// row or cannot be selected. `selected` follows.
bool MoveSelectionMark(const CContainerUI& rows, int& selected, int index);
// Raises "itemactivate" (double click) or "itemclick" for a row, when there is one.
void ReportRowClick(CPaintManagerUI* manager, CControlUI* row, bool activate);

// What a label row and a container row share: index, owner, selection, height and mouse.
template <typename Base>
class CListRowUI : public Base, public IListItemUI {
public:
    int GetIndex() const override { return index_; }
    void SetIndex(int index) override { index_ = index; }
    IListOwnerUI* GetOwner() const override { return owner_; }
    void SetOwner(IListOwnerUI* owner) override { owner_ = owner; }
    bool IsSelected() const override { return selected_; }

    bool Select(bool selected) override {
        if (!this->IsEnabled()) return false;
        selected_ = selected;
        this->Invalidate();
        return true;
    }

    UiSize EstimateSize(UiSize available) override {
        UiSize size = Base::EstimateSize(available);
        if (size.cy == 0) size.cy = kDefaultHeight;
        return size;
    }

    void DoEvent(TEventUI& event) override {
        switch (event.Type) {
            case UiEventType::kButtonDown:
            case UiEventType::kDblClick:
                if (this->IsEnabled()) PressListRow(*this, event.Type == UiEventType::kDblClick);
                return;
            case UiEventType::kMouseEnter:
                this->SetHot(true);
                return;
            case UiEventType::kMouseLeave:
                this->SetHot(false);
                return;
            case UiEventType::kButtonUp:
                return;
            default:
                Base::DoEvent(event);
        }
    }

    // Selects the row through its owner.
    bool Activate() override {
        if (!this->CControlUI::Activate() || !owner_) return false;
        return owner_->SelectItem(index_);
    }

protected:
    int index_ = -1;
    IListOwnerUI* owner_ = nullptr;
    bool selected_ = false;

private:
    static constexpr int kDefaultHeight = 22;
};

class CListLabelElementUI : public CListRowUI<CLabelUI> {
public:
    std::string GetClass() const override;

protected:
    void PaintBkColor(UiCanvas& canvas) override;
    void PaintText(UiCanvas& canvas) override;
};

class CListContainerElementUI : public CListRowUI<CContainerUI> {
public:
    // Puts the row's controls into the row.
    using Builder = std::function<void(CListContainerElementUI& row)>;

    std::string GetClass() const override;

    // A row with a builder holds its controls only while it lies near the visible part of its
    // list, is selected or was asked for by index: a list of many rows keeps a few pages of
    // controls. The row's own attributes stay; the builder adds what the row holds.
    void SetBuilder(Builder builder);
    // True when the row holds its controls (always for a row without a builder).
    bool IsBuilt() const { return built_; }
    void Build();
    // Drops the controls of a row that can build them again.
    void Unbuild();

protected:
    void PaintBkColor(UiCanvas& canvas) override;

private:
    Builder builder_;
    bool built_ = true;
};

class CListUI : public CVerticalLayoutUI, public IListOwnerUI {
public:
    CListUI();
    std::string GetClass() const override;

    CListHeaderUI* GetHeader() const { return header_; }
    CListBodyUI* GetList() const { return body_; }

    // Rows. A header item goes to the header instead; the row indexes follow the order.
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    bool RemoveAt(int index) override;
    // Removes every row and clears the selection (reporting nothing).
    void RemoveAll() override;
    int GetCount() const override;
    // The row at `index`, its controls built.
    CControlUI* GetItemAt(int index) const override;
    // How many rows hold their controls now.
    int CountBuiltRows() const;
    // How many rows the last layout pass or scroll step placed.
    int CountRowsPlacedLastPass() const { return body_->CountRowsPlacedLastPass(); }
    int GetItemIndex(CControlUI* control) const override;

    const ListItemStyle& GetItemStyle() const override { return style_; }
    int GetCurSel() const override { return cur_sel_; }
    // Selects row `index`, gives it the focus (when asked) and raises "itemselect" with the list
    // as sender. The row already selected, or no row (-1, out of range), reports nothing; -1
    // clears the selection.
    bool SelectItem(int index, bool take_focus = true) override;
    void OnItemClick(int index, bool activate) override;
    void EnsureVisible(int index);
    void Scroll(int dy);

    void SetAttribute(std::string_view name, std::string_view value) override;
    void DoEvent(TEventUI& event) override;

private:
    CListHeaderUI* header_;
    CListBodyUI* body_;
    ListItemStyle style_;
    int cur_sel_ = -1;
};

}  // namespace uikit
