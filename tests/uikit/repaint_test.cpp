// What a change repaints and lays out again: the one control that changed, and nothing for a
// change nobody can see; painting draws only the controls in the area being repainted.
#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>

#include "test_window.h"

namespace uikit::testing {
namespace {

constexpr const char* kLayout = R"(<VerticalLayout>
    <Label name="status" height="20" text="Online"/>
    <Label name="other" height="20" text="x"/>
    <VerticalLayout name="panel" height="20" visible="false">
      <Label name="inside_panel" text="a"/>
    </VerticalLayout>
    <Text name="help" height="30" showhtml="true" text="{a}link{/a}"/>
  </VerticalLayout>)";

using RepaintTest = HeadlessTest;

TEST_F(RepaintTest, AChangeRepaintsItsControlAndLaysOutOnlyWhenSizesMove) {
    struct Case {
        const char* change;
        std::function<void(TestWindow&)> apply;
        const char* repainted;  // the one control repainted, "" none, "*" the window
    };
    const Case cases[] = {
        {"the same text again", [](TestWindow& w) { w.Find("status")->SetText("Online"); }, ""},
        {"a new text", [](TestWindow& w) { w.Find("status")->SetText("Offline"); }, "status"},
        {"a text inside a hidden panel", [](TestWindow& w) { w.Find("inside_panel")->SetText("b"); }, ""},
        {"rows added to a hidden panel",
         [](TestWindow& w) { w.Find<CContainerUI>("panel")->Add(new CLabelUI); }, ""},
        {"a control hidden", [](TestWindow& w) { w.Find("other")->SetVisible(false); }, "*"},
        {"a hidden panel shown", [](TestWindow& w) { w.Find("panel")->SetVisible(true); }, "*"},
    };
    for (const Case& c : cases) {
        TestWindow window(kLayout);
        ASSERT_TRUE(window.Open(200, 100));
        window.pm.UpdateLayout();
        Backend().TakeInvalidated(&window);
        c.apply(window);
        const std::string repainted = c.repainted;
        std::vector<UiRect> expected;
        if (repainted == "*") expected.push_back(window.GetClientRect());
        if (!repainted.empty() && repainted != "*") expected.push_back(window.Find(repainted)->GetPos());
        EXPECT_EQ(Backend().TakeInvalidated(&window), expected) << c.change;
        EXPECT_EQ(window.pm.IsUpdateNeeded(), repainted == "*") << c.change;
    }
}

// Paints the window with the drawing clipped to one rectangle.
void PaintClipped(TestWindow& window, const UiRect& clip) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
    cairo_clip(cr);
    window.SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(cr), 0);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST_F(RepaintTest, PaintingDrawsOnlyTheControlsInTheRepaintedArea) {
    TestWindow window(kLayout);
    ASSERT_TRUE(window.Open(200, 100));
    window.pm.UpdateLayout();
    auto* help = window.Find<CTextUI>("help");
    // A text lays its links out when it is drawn.
    PaintClipped(window, window.Find("status")->GetPos());
    EXPECT_TRUE(help->GetLinkRects().empty());
    PaintClipped(window, help->GetPos());
    EXPECT_EQ(help->GetLinkRects().size(), 1u);
}

}  // namespace
}  // namespace uikit::testing
