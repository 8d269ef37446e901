#include <gtest/gtest.h>

#include "test_window.h"

namespace uikit::testing {
namespace {

using LayoutTest = HeadlessTest;

struct LayoutCase {
    const char* what;
    const char* layout;
    const char* name;
    UiRect expected;
};

TEST_F(LayoutTest, PlacesNestedContainers) {
    const LayoutCase cases[] = {
        {"fixed heights keep their size, the stretching one takes the rest",
         "<VerticalLayout><Control name='a' height='30'/><Control name='b'/>"
         "<Control name='c' height='20'/></VerticalLayout>",
         "b", {0, 30, 200, 80}},
        {"inset and child padding take room",
         "<VerticalLayout inset='5,6,7,8' childpadding='4'><Control name='a' height='30'/>"
         "<Control name='b'/></VerticalLayout>",
         "b", {5, 40, 193, 92}},
        {"padding keeps a margin around the control",
         "<VerticalLayout><Control height='10'/><Control name='b' height='20' width='50'"
         " padding='3,2,0,4'/></VerticalLayout>",
         "b", {3, 12, 53, 32}},
        {"hidden controls take no room",
         "<VerticalLayout><Control height='30' visible='false'/><Control name='b' height='10'/>"
         "</VerticalLayout>",
         "b", {0, 0, 200, 10}},
        {"stretching controls share the rest equally",
         "<HorizontalLayout><Control width='50'/><Control name='b'/><Control/>"
         "</HorizontalLayout>",
         "b", {50, 0, 125, 100}},
        {"a horizontal row inside a vertical column",
         "<VerticalLayout inset='8,8,8,8'><HorizontalLayout height='40' childpadding='2'>"
         "<Control width='20'/><Control name='b' width='30'/></HorizontalLayout>"
         "</VerticalLayout>",
         "b", {30, 8, 60, 48}},
        {"a floating control sits at its pos within the parent",
         "<Container><Control name='b' float='true' pos='10,20,40,30'/></Container>",
         "b", {10, 20, 40, 30}},
        {"min and max width bound a stretching control",
         "<HorizontalLayout><Control name='b' maxwidth='60'/><Control/></HorizontalLayout>",
         "b", {0, 0, 60, 100}},
    };
    for (const LayoutCase& c : cases) {
        TestWindow window(c.layout);
        ASSERT_TRUE(window.Open(200, 100)) << c.what;
        window.pm.UpdateLayout();
        EXPECT_EQ(window.Find(c.name)->GetPos(), c.expected) << c.what;
        window.DestroyWindow();
    }
}

TEST_F(LayoutTest, ShowingAControlMakesRoomAgain) {
    TestWindow window(
        "<VerticalLayout><Control name='a' height='30' visible='false'/>"
        "<Control name='b' height='10'/></VerticalLayout>");
    ASSERT_TRUE(window.Open(100, 100));
    window.Find("a")->SetVisible(true);
    window.pm.UpdateLayout();
    EXPECT_EQ(window.Find("b")->GetPos(), (UiRect{0, 30, 100, 40}));
}

TEST_F(LayoutTest, ListScrollsToASelectedRowBelowTheFold) {
    TestWindow window("<List name='l' header='hidden'/>");
    ASSERT_TRUE(window.Open(100, 100));
    auto* list = window.Find<CListUI>("l");
    for (int i = 0; i < 20; ++i) {
        auto* row = new CListLabelElementUI;
        row->ApplyAttributeList("height=\"25\"");
        list->Add(row);
    }
    window.pm.UpdateLayout();
    EXPECT_EQ(list->GetItemAt(0)->GetPos().top, 0);
    list->SelectItem(10);
    window.pm.UpdateLayout();
    const UiRect& row = list->GetItemAt(10)->GetPos();
    EXPECT_GE(row.top, 0);
    EXPECT_LE(row.bottom, 100);
    EXPECT_GT(list->GetList()->GetScrollPos(), 0);
}

TEST_F(LayoutTest, WheelOverARowScrollsItsList) {
    TestWindow window("<List name='l' header='hidden'/>");
    ASSERT_TRUE(window.Open(100, 100));
    auto* list = window.Find<CListUI>("l");
    for (int i = 0; i < 20; ++i) {
        auto* row = new CListContainerElementUI;
        row->ApplyAttributeList("height=\"25\"");
        row->Add(new CLabelUI);
        list->Add(row);
    }
    window.pm.UpdateLayout();
    Backend().Wheel(window, {50, 50}, -120);
    EXPECT_GT(list->GetList()->GetScrollPos(), 0);
    Backend().Wheel(window, {50, 50}, 120 * 10);
    EXPECT_EQ(list->GetList()->GetScrollPos(), 0);
}

}  // namespace
}  // namespace uikit::testing
