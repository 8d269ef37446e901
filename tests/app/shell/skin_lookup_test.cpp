#include <gtest/gtest.h>

#include "app/screen.h"
#include "uikit/button.h"
#include "uikit/label.h"
#include "uikit/layouts.h"
#include "uikit/list.h"

namespace {

using namespace app;

// A list row as the panels build them: a layout of labels and a delete button.
uikit::CListContainerElementUI* MakeRow(const std::string& id) {
    auto* row = new uikit::CListContainerElementUI();
    auto* cells = new uikit::CHorizontalLayoutUI();
    auto* id_label = new uikit::CLabelUI();
    id_label->SetName("id_tag");
    id_label->SetText(id);
    auto* button = new uikit::CButtonUI();
    button->SetName("btn_del");
    button->SetText(id);
    cells->Add(id_label);
    cells->Add(button);
    row->Add(cells);
    return row;
}

TEST(FindChildControlTest, SearchesOneRowAndTheStartControlOnlyWhenItIsNoContainer) {
    uikit::CVerticalLayoutUI list;
    list.Add(MakeRow("first"));
    list.Add(MakeRow("second"));
    auto* second = list.GetItemAt(1);

    uikit::CControlUI* button = FindChildControl(second, "btn_del");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetText(), "second");
    EXPECT_EQ(FindChildControl(second, "missing"), nullptr);

    uikit::CLabelUI label;
    label.SetName("id_tag");
    EXPECT_EQ(FindChildControl(&label, "id_tag"), &label);
    EXPECT_EQ(FindChildControl(&label, "other"), nullptr);
    // A container is searched below, never matched itself.
    second->SetName("row");
    EXPECT_EQ(FindChildControl(second, "row"), nullptr);
}

}  // namespace
