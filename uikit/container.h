// A control that holds other controls. Plain containers place every item over the whole
// inner area; the layouts stack them.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "uikit/control.h"

namespace uikit {

class CContainerUI : public CControlUI {
public:
    std::string GetClass() const override;

    // Items are owned by the container. Add and AddAt take ownership (also on failure, when
    // the control is deleted); Remove deletes the item.
    virtual bool Add(CControlUI* control);
    virtual bool AddAt(CControlUI* control, int index);
    virtual bool Remove(CControlUI* control);
    virtual bool RemoveAt(int index);
    virtual void RemoveAll();
    virtual int GetCount() const;
    virtual CControlUI* GetItemAt(int index) const;
    virtual int GetItemIndex(CControlUI* control) const;

    // Inner margins (left, top, right, bottom) and the gap between stacked items.
    const UiRect& GetInset() const { return inset_; }
    void SetInset(UiRect inset);
    int GetChildPadding() const { return child_padding_; }
    void SetChildPadding(int padding);

    // Vertical scrolling: the offset of the content and its whole height.
    bool IsVScrollEnabled() const { return vscroll_enabled_; }
    void EnableVScroll(bool enable) { vscroll_enabled_ = enable; }
    int GetScrollPos() const { return scroll_y_; }
    int GetScrollRange() const;
    void SetScrollPos(int y);
    void LineUp() { SetScrollPos(scroll_y_ - kScrollLine); }
    void LineDown() { SetScrollPos(scroll_y_ + kScrollLine); }
    // Scrolls so that the item lies wholly inside the visible area.
    void EnsureVisible(CControlUI* item);

    void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
    void SetAttribute(std::string_view name, std::string_view value) override;
    void SetPos(UiRect pos) override;
    int GetChildCount() const override { return static_cast<int>(items_.size()); }
    CControlUI* GetChildAt(int index) const override;
    CControlUI* FindControlAt(UiPoint point) override;
    void DoEvent(TEventUI& event) override;
    void DoPaint(UiCanvas& canvas, const UiRect& dirty) override;

    static constexpr int kScrollLine = 25;

protected:
    // The area items are placed in: the rectangle less the inset (and the scroll bar).
    UiRect InnerRect() const;
    // Places floating items by their "pos"; other items are placed by the subclass.
    void PlaceFloatItem(CControlUI* item, const UiRect& inner);
    // Content height below the inner top, set by the layout pass, for scrolling.
    void SetContentHeight(int height) { content_height_ = height; }
    void PaintScrollBar(UiCanvas& canvas);
    // Places the items again after the content scrolled; a full layout pass by default.
    virtual void ScrollContent() { SetPos(pos_); }
    // The items painting and hit tests visit, as [first, end) indexes: all of them by default.
    virtual std::pair<int, int> ItemsOnShow() const { return {0, static_cast<int>(items_.size())}; }

    std::vector<std::unique_ptr<CControlUI>> items_;

private:
    UiRect inset_;
    int child_padding_ = 0;
    bool vscroll_enabled_ = false;
    int scroll_y_ = 0;
    int content_height_ = 0;
};

}  // namespace uikit
