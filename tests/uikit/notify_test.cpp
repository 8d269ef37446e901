#include <gtest/gtest.h>

#include "test_window.h"

namespace uikit::testing {
namespace {

using Events = std::vector<std::string>;

constexpr char kLayout[] = R"(<Window size="300,300">
  <VerticalLayout>
    <HorizontalLayout height="30">
      <Option name="line_1" group="lines" width="30"/>
      <Option name="line_2" group="lines" width="30"/>
      <Option name="check" width="30"/>
      <Button name="btn" width="40"/>
      <Label name="label" width="60" text="caller 123"/>
      <Combo name="combo" width="80">
        <ListLabelElement text="a"/>
        <ListLabelElement text="b"/>
      </Combo>
    </HorizontalLayout>
    <Slider name="slider" height="20" min="0" max="100" value="50"/>
    <List name="list" header="hidden">
      <ListHeaderItem name="head" text="Name" width="100"/>
    </List>
  </VerticalLayout>
</Window>)";

class NotifyTest : public HeadlessTest {
public:
    void SetUp() override {
        HeadlessTest::SetUp();
        window_ = std::make_unique<TestWindow>(kLayout);
        ASSERT_TRUE(window_->Open(300, 300));
        auto* list = window_->Find<CListUI>("list");
        for (const char* name : {"row0", "row1"}) {
            auto* row = new CListContainerElementUI;
            row->ApplyAttributeList("height=\"25\"");
            row->SetName(name);
            auto* cell = new CButtonUI;
            cell->SetName(std::string(name) + "_btn");
            cell->ApplyAttributeList("width=\"40\"");
            auto* layout = new CHorizontalLayoutUI;
            layout->Add(cell);
            row->Add(layout);
            list->Add(row);
        }
        window_->pm.UpdateLayout();
        window_->log.clear();
    }
    void TearDown() override {
        window_.reset();
        HeadlessTest::TearDown();
    }
    // A new window and backend for the next case of a table.
    void Fresh() {
        TearDown();
        SetUp();
    }
    TestWindow& W() { return *window_; }
    COptionUI* Option(const char* name) { return W().Find<COptionUI>(name); }
    CListUI* List() { return W().Find<CListUI>("list"); }
    CComboUI* Combo() { return W().Find<CComboUI>("combo"); }

    std::unique_ptr<TestWindow> window_;
};

TEST_F(NotifyTest, ProgramChangesReportAsTheUsersWould) {
    struct Case {
        const char* what;
        std::function<void(NotifyTest&)> prepare;
        std::function<void(NotifyTest&)> act;
        Events expected;
    };
    const Case cases[] = {
        {"a grouped option reports only its own selection", nullptr,
         [](NotifyTest& t) { t.Option("line_2")->Selected(true); },
         {"selectchanged:line_2"}},
        {"the option a group deselects reports nothing",
         [](NotifyTest& t) { t.Option("line_1")->Selected(true); },
         [](NotifyTest& t) { t.Option("line_2")->Selected(true); },
         {"selectchanged:line_2"}},
        {"an explicit deselection in a group reports nothing",
         [](NotifyTest& t) { t.Option("line_1")->Selected(true); },
         [](NotifyTest& t) { t.Option("line_1")->Selected(false); }, {}},
        {"selecting the selected option reports nothing",
         [](NotifyTest& t) { t.Option("line_1")->Selected(true); },
         [](NotifyTest& t) { t.Option("line_1")->Selected(true); }, {}},
        {"an option without a group reports both directions", nullptr,
         [](NotifyTest& t) {
             t.Option("check")->Selected(true);
             t.Option("check")->Selected(false);
         },
         {"selectchanged:check", "selectchanged:check"}},
        {"selecting a list row reports itemselect from the list", nullptr,
         [](NotifyTest& t) { t.List()->SelectItem(1); }, {"itemselect:list"}},
        {"selecting the selected row reports nothing",
         [](NotifyTest& t) { t.List()->SelectItem(1); },
         [](NotifyTest& t) { t.List()->SelectItem(1); }, {}},
        {"selecting no row reports nothing and clears the selection",
         [](NotifyTest& t) { t.List()->SelectItem(1); },
         [](NotifyTest& t) {
             t.List()->SelectItem(-1);
             EXPECT_EQ(t.List()->GetCurSel(), -1);
         },
         {}},
        {"a combo reports itemselect from the combo", nullptr,
         [](NotifyTest& t) {
             t.Combo()->SelectItem(1);
             t.Combo()->SelectItem(1);
         },
         {"itemselect:combo"}},
        {"setting a slider from the program reports nothing", nullptr,
         [](NotifyTest& t) { t.W().Find<CSliderUI>("slider")->SetValue(70); }, {}},
    };
    for (const Case& c : cases) {
        Fresh();
        if (c.prepare) c.prepare(*this);
        W().log.clear();
        c.act(*this);
        EXPECT_EQ(W().Events(), c.expected) << c.what;
    }
}

TEST_F(NotifyTest, UserInputRaisesTheMatchingNotifications) {
    struct Case {
        const char* what;
        std::function<void(NotifyTest&)> act;
        Events expected;
    };
    const Case cases[] = {
        {"an option raises click before selectchanged",
         [](NotifyTest& t) { t.W().Click("line_1"); },
         {"click:line_1", "selectchanged:line_1"}},
        {"a button raises click", [](NotifyTest& t) { t.W().Click("btn"); }, {"click:btn"}},
        {"a press on a row selects it and reports the click",
         [](NotifyTest& t) {
             t.W().pm.UpdateLayout();
             const UiRect& r = t.List()->GetItemAt(0)->GetPos();
             t.Backend().Click(t.W(), {r.right - 5, r.top + 5});
         },
         {"itemselect:list", "itemclick:row0"}},
        {"a button inside a row selects the row first",
         [](NotifyTest& t) { t.W().Click("row1_btn"); },
         {"itemselect:list", "click:row1_btn"}},
        {"a double click on a row activates it",
         [](NotifyTest& t) {
             t.W().pm.UpdateLayout();
             const UiRect& r = t.List()->GetItemAt(1)->GetPos();
             t.Backend().DoubleClick(t.W(), {r.right - 5, r.top + 5});
         },
         {"itemselect:list", "itemclick:row1", "itemactivate:row1"}},
        {"dragging the slider reports the new value once",
         [](NotifyTest& t) {
             t.W().pm.UpdateLayout();
             const UiRect& r = t.W().Find("slider")->GetPos();
             int y = (r.top + r.bottom) / 2;
             t.W().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM_XY(r.left + 10, y));
             t.W().SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM_XY(r.left + 100, y));
             t.W().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM_XY(r.left + 200, y));
             EXPECT_EQ(t.W().Find<CSliderUI>("slider")->GetValue(), 66);
         },
         {"valuechanged:slider"}},
        {"a press that ends outside the button is no click",
         [](NotifyTest& t) {
             t.W().pm.UpdateLayout();
             const UiRect& r = t.W().Find("btn")->GetPos();
             t.W().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM_XY(r.left + 1, r.top + 1));
             t.W().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM_XY(r.right + 50, r.top + 1));
         },
         {}},
        {"a combo drops its rows as a menu and selects the one chosen",
         [](NotifyTest& t) {
             headless::Responder responder;
             responder.menu = [](const headless::MenuCall& call) { return call.menu.items[1].id; };
             t.Backend().SetResponder(responder);
             t.W().Click("combo");
             EXPECT_EQ(t.Combo()->GetText(), "b");
         },
         {"dropdown:combo", "itemselect:combo"}},
    };
    for (const Case& c : cases) {
        Fresh();
        c.act(*this);
        EXPECT_EQ(W().Events(), c.expected) << c.what;
    }
}

TEST_F(NotifyTest, APressGivesTheFocusEvenToALabel) {
    W().Click("label");
    EXPECT_EQ(W().Events(true), (Events{"setfocus:label"}));
    W().log.clear();
    W().Click("btn");
    EXPECT_EQ(W().Events(true), (Events{"killfocus:label", "setfocus:btn", "click:btn"}));
}

TEST_F(NotifyTest, HeaderCellClickRaisesHeaderClick) {
    List()->GetHeader()->SetVisible(true);
    W().Click("head");
    EXPECT_EQ(W().Events(), (Events{"headerclick:head"}));
}

TEST_F(NotifyTest, DeliveryIsSynchronousAndNested) {
    // A receiver that selects an option sees that option's notification before it goes on.
    std::vector<std::string> trace;
    W().on_notify = [&](TNotifyUI& msg) {
        trace.push_back("enter " + msg.sType + ":" + msg.pSender->GetName());
        if (msg.sType == "click" && msg.pSender->GetName() == "btn") {
            Option("line_2")->Selected(true);
            trace.push_back("after select");
        }
    };
    W().Click("btn");
    EXPECT_EQ(trace, (Events{"enter setfocus:btn", "enter click:btn",
                             "enter selectchanged:line_2", "after select"}));
}

TEST_F(NotifyTest, ARowMayBeRemovedByTheReceiverOfItsSelection) {
    W().on_notify = [&](TNotifyUI& msg) {
        if (msg.sType == "itemselect") List()->RemoveAll();
    };
    W().pm.UpdateLayout();
    const UiRect& r = List()->GetItemAt(0)->GetPos();
    Backend().Click(W(), {r.right - 5, r.top + 5});
    EXPECT_EQ(List()->GetCount(), 0);
    EXPECT_EQ(W().Events(), (Events{"itemselect:list"}));
}

}  // namespace
}  // namespace uikit::testing
