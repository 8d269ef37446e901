#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_window.h"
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

// A list 200 pixels high (eight rows of 25 in view) holding many rows that build a label
// "cell" with the row's number when they are built.
class LongListTest : public HeadlessTest {
protected:
    static constexpr int kRows = 20000;
    static constexpr int kRowHeight = 25;
    static constexpr int kRowsInView = 200 / kRowHeight;
    // Built: the rows in view and a page above and below; kept while scrolling: two pages more
    // on each side (rows cut by an edge count whole).
    static constexpr int kMostBuilt = 3 * kRowsInView + 2;
    static constexpr int kMostKept = 5 * kRowsInView + 2;

    // The window goes before the backend.
    void TearDown() override {
        window.reset();
        HeadlessTest::TearDown();
    }

    void Open() {
        window = std::make_unique<TestWindow>(R"(<List name="list" header="hidden"/>)");
        ASSERT_TRUE(window->Open(300, 200));
        list = window->Find<CListUI>("list");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < kRows; ++i) {
            auto* row = new CListContainerElementUI;
            row->SetFixedHeight(kRowHeight);
            row->SetBuilder([i, this](CListContainerElementUI& built) {
                auto* cell = new CLabelUI;
                cell->SetName("cell");
                cell->SetText(std::to_string(i));
                built.Add(cell);
                ++builds;
            });
            list->Add(row);
        }
        window->pm.UpdateLayout();
    }

    std::string CellOf(int index) {
        CControlUI* cell = CPaintManagerUI::FindSubControlByName(list->GetItemAt(index), "cell");
        return cell ? cell->GetText() : "(none)";
    }

    std::unique_ptr<TestWindow> window;
    CListUI* list = nullptr;
    int builds = 0;
};

TEST_F(LongListTest, BuildsTheRowsNearItsViewOnly) {
    Open();
    EXPECT_EQ(list->GetCount(), kRows);
    EXPECT_GE(list->CountBuiltRows(), kRowsInView);
    EXPECT_LE(list->CountBuiltRows(), kMostBuilt);
    EXPECT_LE(builds, kMostBuilt);

    // A row asked for by index is built whatever its place, in the order the rows were added.
    EXPECT_EQ(CellOf(0), "0");
    EXPECT_EQ(CellOf(kRows - 1), std::to_string(kRows - 1));
    EXPECT_EQ(CellOf(kRows / 2), std::to_string(kRows / 2));
    EXPECT_EQ(AsListItem(list->GetItemAt(kRows - 1))->GetIndex(), kRows - 1);

    // Scrolling builds the rows coming into view and empties those left far behind; the
    // selected row keeps its controls.
    ASSERT_TRUE(list->SelectItem(2, false));
    for (int step = 0; step < 40; ++step) {
        list->Scroll(3 * CContainerUI::kScrollLine);
        window->pm.UpdateLayout();
        EXPECT_LE(list->CountBuiltRows(), kMostKept + 1) << "after scroll " << step;
    }
    EXPECT_TRUE(static_cast<CListContainerElementUI*>(list->GetList()->GetItemAt(2))->IsBuilt());
    CControlUI* hit = window->pm.FindControl(UiPoint{20, 100});
    ASSERT_NE(hit, nullptr);
    const int row_in_view = 40 * 3 * CContainerUI::kScrollLine / kRowHeight + 100 / kRowHeight;
    EXPECT_EQ(hit->GetText(), std::to_string(row_in_view));
}

TEST_F(LongListTest, LaysOutAndScrollsByTheRowsNearItsViewAlone) {
    Open();
    EXPECT_LE(list->CountRowsPlacedLastPass(), kMostBuilt);
    for (int step = 1; step <= 40; ++step) {
        list->Scroll(3 * CContainerUI::kScrollLine);
        EXPECT_GE(list->CountRowsPlacedLastPass(), kRowsInView) << "after scroll " << step;
        EXPECT_LE(list->CountRowsPlacedLastPass(), kMostBuilt) << "after scroll " << step;
        // Rows built on the way keep their size: the window is not laid out again.
        EXPECT_FALSE(window->pm.IsUpdateNeeded()) << "after scroll " << step;
    }
    CControlUI* hit = window->pm.FindControl(UiPoint{20, 10});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetText(), std::to_string(40 * 3 * CContainerUI::kScrollLine / kRowHeight));

    list->Scroll(kRows * kRowHeight);
    EXPECT_LE(list->CountRowsPlacedLastPass(), kMostBuilt);
    hit = window->pm.FindControl(UiPoint{20, 190});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetText(), std::to_string(kRows - 1));
    // A row far from the view, asked for by index, stands where the rows above it end.
    EXPECT_EQ(list->GetItemAt(10)->GetPos().top - list->GetItemAt(9)->GetPos().top, kRowHeight);
}

TEST_F(LongListTest, ARowBuiltAfterOthersWereRemovedShowsItsOwnData) {
    Open();
    list->SelectItem(kRows - 1, false);
    list->RemoveAt(kRows - 1);
    list->RemoveAt(0);
    EXPECT_EQ(list->GetCount(), kRows - 2);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(CellOf(0), "1");
    EXPECT_EQ(CellOf(kRows - 3), std::to_string(kRows - 2));
}

}  // namespace
}  // namespace uikit::testing
