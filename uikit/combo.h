// A drop-down choice of label rows. The rows drop down as a pop-up menu of the backend.
#pragma once

#include "uikit/container.h"
#include "uikit/state_images.h"
#include "uikit/list.h"

namespace uikit {

class CComboUI : public CContainerUI, public IListOwnerUI {
public:
    std::string GetClass() const override;

    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    bool RemoveAt(int index) override;
    // Removes every row and clears the selection (reporting nothing).
    void RemoveAll() override;

    const ListItemStyle& GetItemStyle() const override { return style_; }
    int GetCurSel() const override { return cur_sel_; }
    // As CListUI::SelectItem: "itemselect" with the combo as sender, only on a change.
    bool SelectItem(int index, bool take_focus = false) override;
    void OnItemClick(int index, bool activate) override;

    // The text of the selected row.
    std::string GetText() const override;
    // Shows the rows and selects the one chosen; false when nothing was chosen.
    bool Activate() override;

    void SetAttribute(std::string_view name, std::string_view value) override;
    void SetPos(UiRect pos) override;
    CControlUI* FindControlAt(UiPoint point) override;
    void DoEvent(TEventUI& event) override;
    void DoPaint(UiCanvas& canvas, const UiRect& dirty) override;
    std::optional<TextFit> MeasureTextFit(CPaintManagerUI& manager) const override;

private:
    std::string DropDownText(CControlUI* row) const;

    ListItemStyle style_;
    int cur_sel_ = -1;
    UiRect text_padding_;
    StateImages images_;
};

}  // namespace uikit
