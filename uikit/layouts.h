// Stacking layouts and the tab layout.
//
// A vertical layout stacks its visible items top to bottom: items with a fixed height keep it,
// the rest share what is left equally; each item's padding and the child padding between items
// take room; hidden items take none. A horizontal layout does the same left to right.
#pragma once

#include "uikit/container.h"

namespace uikit {

class CVerticalLayoutUI : public CContainerUI {
public:
    std::string GetClass() const override;
    void SetPos(UiRect pos) override;
};

class CHorizontalLayoutUI : public CContainerUI {
public:
    std::string GetClass() const override;
    void SetPos(UiRect pos) override;
};

// Shows one item (a page) at a time over the whole inner area.
class CTabLayoutUI : public CContainerUI {
public:
    std::string GetClass() const override;
    int GetCurSel() const { return cur_sel_; }
    // Shows page `index`; false when there is no such page.
    bool SelectItem(int index);
    bool SelectItem(CControlUI* page);

    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    void RemoveAll() override;
    void SetAttribute(std::string_view name, std::string_view value) override;
    // Shows the page a "selectedid" attribute named before the pages existed.
    void DoInit() override;

private:
    void ShowOnly(int index);
    int cur_sel_ = -1;
    int pending_sel_ = -1;
};

}  // namespace uikit
