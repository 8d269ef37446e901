#include <gtest/gtest.h>

#include "app/shell/window_zones.h"
#include "app/shell/right_panels.h"
#include "uikit/messages.h"

namespace {

using namespace app;
using uikit::UiPoint;
using uikit::UiRect;

// The shipped layouts: 4-pixel edges left and top, 6 right and bottom, a 30-pixel drag band.
HitTestFrame ShippedFrame(bool maximized) {
    return {UiRect{0, 0, 335, 478}, UiRect{4, 4, 6, 6}, UiRect{0, 0, 0, 30}, maximized};
}

struct HitCase {
    bool maximized;
    UiPoint point;
    const char* control_class;  // "" where no control lies
    uikit::LRESULT expected;
};

TEST(HitTestTest, EdgesResizeTheBandDragsControlsClick) {
    const HitCase cases[] = {
        {false, {2, 2}, "LabelUI", uikit::HTTOPLEFT},
        {false, {200, 2}, "LabelUI", uikit::HTTOP},
        {false, {331, 2}, "LabelUI", uikit::HTTOPRIGHT},
        {false, {2, 200}, "LabelUI", uikit::HTLEFT},
        {false, {330, 200}, "LabelUI", uikit::HTRIGHT},
        {false, {2, 475}, "LabelUI", uikit::HTBOTTOMLEFT},
        {false, {200, 475}, "LabelUI", uikit::HTBOTTOM},
        {false, {330, 475}, "LabelUI", uikit::HTBOTTOMRIGHT},
        {true, {2, 2}, "HorizontalLayoutUI", uikit::HTCAPTION},
        {true, {2, 2}, "ButtonUI", uikit::HTCLIENT},
        {true, {2, 2}, "OptionUI", uikit::HTCLIENT},
        {true, {2, 2}, "TextUI", uikit::HTCLIENT},
        {true, {2, 2}, "", uikit::HTCLIENT},
        {false, {100, 20}, "LabelUI", uikit::HTCAPTION},
        {false, {100, 29}, "VerticalLayoutUI", uikit::HTCAPTION},
        {false, {100, 30}, "LabelUI", uikit::HTCLIENT},
        {false, {167, 40}, "LabelUI", uikit::HTCLIENT},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " " << c.control_class
                                        << (c.maximized ? " maximized" : ""));
        const auto class_at = [&](UiPoint) { return std::string(c.control_class); };
        EXPECT_EQ(HitTestMainWindow(ShippedFrame(c.maximized), c.point, class_at), c.expected);
    }
}

struct PlacementCase {
    int panel;
    int lang;
    UiRect window;
    bool move;
    int x;
    int y;
    int width;
};

TEST(RightPanelTest, PanelsWidenInPlaceOrMoveLeftAndClosingGoesHome) {
    g_homeX = 472;
    g_homeY = 201;
    const int screen = 1280;
    const PlacementCase cases[] = {
        {PANEL_HISTORY, 1, {1180, 50, 1515, 528}, true, 266, 50, 1014},
        {PANEL_HISTORY, 1, {200, 50, 535, 528}, false, 0, 0, 1014},
        {PANEL_DIRECTORY, 1, {200, 50, 535, 528}, false, 0, 0, 855},
        {PANEL_SETTINGS, 0, {200, 50, 535, 528}, false, 0, 0, 1014},
        {PANEL_VOLUME, 0, {200, 50, 535, 528}, false, 0, 0, 735},
        {PANEL_MORE_LINES, 0, {200, 50, 535, 528}, false, 0, 0, 855},
        {PANEL_HELP, 1, {200, 50, 535, 528}, false, 0, 0, 785},
        {PANEL_HELP, 0, {200, 50, 535, 528}, false, 0, 0, 735},
        {PANEL_HELP, 1, {600, 10, 935, 488}, true, 495, 10, 785},
        {PANEL_NONE, 1, {30, 90, 1044, 568}, true, 472, 201, 335},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panel << " lang " << c.lang << " left "
                                        << c.window.left);
        const auto placement = PlacementForPanel(c.panel, c.lang, screen, c.window);
        ASSERT_TRUE(placement.has_value());
        EXPECT_EQ(placement->move, c.move);
        if (c.move) {
            EXPECT_EQ(placement->x, c.x);
            EXPECT_EQ(placement->y, c.y);
        }
        EXPECT_EQ(placement->width, c.width);
        EXPECT_EQ(placement->height, 478);
    }
    for (int unused : {2, 8, -1}) EXPECT_FALSE(PlacementForPanel(unused, 1, screen, {}).has_value());
}

TEST(RightPanelTest, NarrowScreenPutsThePanelLeftOfTheScreenEdge) {
    const auto placement = PlacementForPanel(PANEL_HISTORY, 1, 800, UiRect{0, 0, 335, 478});
    ASSERT_TRUE(placement.has_value());
    EXPECT_TRUE(placement->move);
    EXPECT_EQ(placement->x, -214);
}

}  // namespace
