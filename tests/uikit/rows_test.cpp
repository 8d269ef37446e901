#include <gtest/gtest.h>

#include "uikit/combo.h"
#include "uikit/list.h"

namespace uikit::testing {
namespace {

// Four label rows with row 2 selected.
template <typename Owner>
struct FourRows {
    FourRows() {
        for (int i = 0; i < 4; ++i) owner.Add(new CListLabelElementUI);
        owner.SelectItem(2, false);
    }

    IListItemUI* Row(int index) { return AsListItem(owner.GetItemAt(index)); }

    void ExpectRowsNumberedInOrder() {
        for (int i = 0; i < owner.GetCount(); ++i) EXPECT_EQ(Row(i)->GetIndex(), i);
    }

    Owner owner;
};

// A list and a combo keep their rows numbered and their selection on the same row alike.
template <typename Owner>
class RowOwnerTest : public ::testing::Test {};

using RowOwners = ::testing::Types<CListUI, CComboUI>;
TYPED_TEST_SUITE(RowOwnerTest, RowOwners);

TYPED_TEST(RowOwnerTest, SelectionFollowsARemovedRow) {
    struct Case {
        const char* what;
        int removed;
        int selected_after;
    };
    const Case cases[] = {
        {"a row before the selected one", 0, 1},
        {"the selected row", 2, -1},
        {"a row after the selected one", 3, 2},
        {"no row", 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FourRows<TypeParam> rows;
        rows.owner.RemoveAt(c.removed);
        EXPECT_EQ(rows.owner.GetCurSel(), c.selected_after);
        rows.ExpectRowsNumberedInOrder();
    }
}

TYPED_TEST(RowOwnerTest, SelectionFollowsARowInsertedBeforeIt) {
    FourRows<TypeParam> rows;
    rows.owner.AddAt(new CListLabelElementUI, 1);
    EXPECT_EQ(rows.owner.GetCurSel(), 3);
    EXPECT_TRUE(rows.Row(3)->IsSelected());
    rows.ExpectRowsNumberedInOrder();
}

TYPED_TEST(RowOwnerTest, SelectingMovesTheMarkOrClearsIt) {
    FourRows<TypeParam> rows;
    EXPECT_TRUE(rows.owner.SelectItem(1, false));
    EXPECT_FALSE(rows.Row(2)->IsSelected());
    EXPECT_TRUE(rows.Row(1)->IsSelected());

    rows.owner.GetItemAt(3)->SetEnabled(false);
    struct Case {
        const char* what;
        int index;
    };
    const Case unselectable[] = {{"a disabled row", 3}, {"no row", 9}, {"none", -1}};
    for (const Case& c : unselectable) {
        SCOPED_TRACE(c.what);
        rows.owner.SelectItem(0, false);
        EXPECT_FALSE(rows.owner.SelectItem(c.index, false));
        EXPECT_EQ(rows.owner.GetCurSel(), -1);
        EXPECT_FALSE(rows.Row(0)->IsSelected());
    }
}

}  // namespace
}  // namespace uikit::testing
