// Building control trees from layouts and attribute text, and painting them.
#include <cairo.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "test_bmp.h"
#include "test_window.h"

namespace uikit::testing {
namespace {

using BuilderTest = HeadlessTest;

TEST_F(BuilderTest, AppliesWindowFontsDefaultsAndControls) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root(builder.CreateFromText(R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="335,478" sizebox="4,4,6,6" caption="0,0,0,30" mininfo="335,478" roundcorner="20,20">
  <Font name="Arial" size="13" default="true"/>
  <Font name="Arial" size="15" bold="true"/>
  <Default name="Button" value="normalimage=&quot;button_grey.png&quot; height=&quot;22&quot;"/>
  <VerticalLayout name="root">
    <Button name="b1" height="30"/>
    <Button name="b2"/>
    <Frobnicator name="unknown"><Button name="inside_unknown"/></Frobnicator>
    <Label name="l" text="x" shape="round" font="1"/>
  </VerticalLayout>
</Window>)", &pm));
    ASSERT_TRUE(root);
    pm.AttachDialog(root.release());
    EXPECT_EQ(pm.GetInitSize(), (UiSize{335, 478}));
    EXPECT_EQ(pm.GetSizeBox(), (UiRect{4, 4, 6, 6}));
    EXPECT_EQ(pm.GetCaptionRect(), (UiRect{0, 0, 0, 30}));
    EXPECT_EQ(pm.GetMinInfo(), (UiSize{335, 478}));
    EXPECT_EQ(pm.GetRoundCorner(), (UiSize{20, 20}));
    EXPECT_EQ(pm.GetFontCount(), 2);
    EXPECT_TRUE(pm.GetFont(1).bold);
    EXPECT_EQ(pm.GetFont(-1).size, 13);
    // Defaults come first, the element's own attributes after them.
    auto* b1 = dynamic_cast<CButtonUI*>(pm.FindControl("b1"));
    auto* b2 = dynamic_cast<CButtonUI*>(pm.FindControl("b2"));
    ASSERT_TRUE(b1 && b2);
    EXPECT_EQ(b1->GetFixedHeight(), 30);
    EXPECT_EQ(b2->GetFixedHeight(), 22);
    EXPECT_EQ(b2->GetNormalImage(), "button_grey.png");
    EXPECT_EQ(pm.FindControl("unknown"), nullptr);
    EXPECT_EQ(pm.FindControl("inside_unknown"), nullptr);
    EXPECT_EQ(dynamic_cast<CLabelUI*>(pm.FindControl("l"))->GetFont(), 1);
}

TEST_F(BuilderTest, ClassNamesAreTheTextsWindowCodeCompares) {
    const std::pair<const char*, const char*> cases[] = {
        {"Button", "ButtonUI"},
        {"Option", "OptionUI"},
        {"Text", "TextUI"},
        {"Label", "LabelUI"},
        {"Edit", "EditUI"},
        {"Combo", "ComboUI"},
        {"List", "ListUI"},
        {"ListHeaderItem", "ListHeaderItemUI"},
        {"ListLabelElement", "ListLabelElementUI"},
        {"ListContainerElement", "ListContainerElementUI"},
        {"HorizontalLayout", "HorizontalLayoutUI"},
        {"VerticalLayout", "VerticalLayoutUI"},
        {"TabLayout", "TabLayoutUI"},
        {"Container", "ContainerUI"},
        {"Progress", "ProgressUI"},
        {"Slider", "SliderUI"},
        {"ActiveX", "ActiveXUI"},
    };
    for (const auto& [element, class_name] : cases) {
        std::unique_ptr<CControlUI> control(CreateControlByName(element));
        ASSERT_TRUE(control) << element;
        EXPECT_EQ(control->GetClass(), class_name);
    }
}

TEST_F(BuilderTest, FindsTheFirstControlOfANameInLayoutOrder) {
    TestWindow window(R"(<HorizontalLayout>
      <VerticalLayout><Label name="rcd_stat" text="first"/></VerticalLayout>
      <Label name="rcd_stat" text="second"/>
      <!-->
      <Edit name="acnt_name"/>
      <!-- a real comment <Edit name="gone"/> -->
    </HorizontalLayout>)");
    ASSERT_TRUE(window.Open(200, 100));
    EXPECT_EQ(window.Find("rcd_stat")->GetText(), "first");
    EXPECT_NE(window.Find("acnt_name"), nullptr);
    EXPECT_EQ(window.Find("gone"), nullptr);
}

TEST_F(BuilderTest, BadLayoutsBuildNothing) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    for (const char* layout : {"", "<Window>", "<Window><Button></Window>", "<Frobnicator/>",
                               "<Window><Font name='x'/></Window>"}) {
        EXPECT_EQ(builder.CreateFromText(layout, &pm), nullptr) << layout;
    }
    CPaintManagerUI::SetResourcePath("");
    CPaintManagerUI::ClearResourceZip();
    EXPECT_EQ(builder.Create("no-such-layout.xml", &pm), nullptr);
    EXPECT_EQ(builder.Create("../escape.xml", &pm), nullptr);
}

TEST_F(BuilderTest, RowsBuiltFromAttributeText) {
    // The account row shape: a container row, a horizontal layout of text cells, buttons.
    auto* row = new CListContainerElementUI;
    row->ApplyAttributeList(
        "height=\"25\" bordersize=\"1\" bordercolor=\"#808080\" padding=\"8,0,0,0\"");
    auto* cells = new CHorizontalLayoutUI;
    cells->ApplyAttributeList("inset=\"8,5,3,5\"");
    auto* cell = new CButtonUI;
    cell->ApplyAttributeList("align=\"left\" padding=\"2,0,0,0\" width=\"80\" showhtml=\"true\"");
    cell->SetText("{b}isp{/b}");
    cells->Add(cell);
    auto* buttons = new CHorizontalLayoutUI;
    buttons->ApplyAttributeList("width=\"100\" padding=\"10,0,0,0\"");
    auto* edit = new CButtonUI;
    edit->ApplyAttributeList("name=\"acnt_edit\" tooltip=\"Edit\" width=\"16\" height=\"16\"");
    edit->SetNormalImage("file='edit.png'");
    buttons->Add(edit);
    cells->Add(buttons);
    row->Add(cells);
    row->SetUserData("2");

    TestWindow window("<List name='acnt_list' header='hidden'/>");
    ASSERT_TRUE(window.Open(400, 200));
    auto* list = window.Find<CListUI>("acnt_list");
    list->Add(row);
    window.pm.UpdateLayout();

    EXPECT_EQ(row->GetPos(), (UiRect{8, 0, 400, 25}));
    EXPECT_EQ(row->GetBorderColor(), 0xFF808080u);
    EXPECT_EQ(cell->GetPos(), (UiRect{8 + 8 + 2, 5, 8 + 8 + 2 + 80, 20}));
    EXPECT_EQ(edit->GetPos().Width(), 16);
    EXPECT_EQ(edit->GetToolTip(), "Edit");
    EXPECT_EQ(CPaintManagerUI::FindSubControlByName(row, "acnt_edit"), edit);
    EXPECT_EQ(list->GetItemAt(0)->GetUserData(), "2");
    EXPECT_EQ(list->GetItemAt(0)->GetClass(), "ListContainerElementUI");
}

TEST_F(BuilderTest, LookupsByNameFollowTheTreeAsItChanges) {
    TestWindow window(R"(<VerticalLayout name="root">
        <HorizontalLayout name="box"><Label name="a" text="first"/></HorizontalLayout>
        <Label name="a" text="second"/>
      </VerticalLayout>)");
    ASSERT_TRUE(window.Open(100, 50));
    auto* box = window.Find<CContainerUI>("box");
    auto text_of = [&](const char* name) {
        CControlUI* found = window.pm.FindControl(name);
        return found ? found->GetText() : std::string("(none)");
    };
    struct Step {
        const char* change;
        std::function<void()> apply;
        const char* name;
        const char* found;
    };
    const Step steps[] = {
        {"nothing yet", [] {}, "a", "first"},
        {"a name not yet there", [] {}, "b", "(none)"},
        {"the first renamed", [&] { box->GetItemAt(0)->SetName("renamed"); }, "a", "second"},
        {"one added before the others", [&] {
             auto* label = new CLabelUI;
             label->SetName("a");
             label->SetText("added");
             box->AddAt(label, 0);
         }, "a", "added"},
        {"the added one removed", [&] { box->RemoveAt(0); }, "a", "second"},
        {"the missing name added", [&] {
             auto* label = new CLabelUI;
             label->ApplyAttributeList("name=\"b\" text=\"late\"");
             box->Add(label);
         }, "b", "late"},
        {"the box emptied", [&] { box->RemoveAll(); }, "b", "(none)"},
    };
    for (const Step& step : steps) {
        step.apply();
        EXPECT_EQ(text_of(step.name), step.found) << step.change;
    }
}

TEST_F(BuilderTest, LaterAttributesWin) {
    CContainerUI box;
    box.ApplyAttributeList("inset=\"1,1,1,1\" name=\"box\" inset=\"0,5,0,5\"");
    EXPECT_EQ(box.GetInset(), (UiRect{0, 5, 0, 5}));
    EXPECT_EQ(box.GetName(), "box");
}

// Paints a window's tree into an off-screen surface of 100 x 50; its pixels row by row.
std::vector<std::uint32_t> PaintedPixels(TestWindow& window) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 50);
    cairo_t* cr = cairo_create(surface);
    window.SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(cr), 0);
    cairo_surface_flush(surface);
    const auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    std::vector<std::uint32_t> pixels(data, data + 100 * 50);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return pixels;
}

std::uint32_t PixelAfterPaint(TestWindow& window, UiPoint at) {
    return PaintedPixels(window)[at.y * 100 + at.x];
}

TEST_F(BuilderTest, MissingOrBrokenPicturesDrawNothing) {
    CPaintManagerUI::ClearResourceZip();
    CPaintManagerUI::SetResourcePath("");
    TestWindow window(R"(<HorizontalLayout>
        <Button name="a" width="50" normalimage="file='missing.png' corner='2,2,2,2'"/>
        <Label name="b" bkcolor="#FF00FF00" text="{i nothing.png}{b}x{/b}" showhtml="true"/>
      </HorizontalLayout>)");
    ASSERT_TRUE(window.Open(100, 50));
    EXPECT_EQ(PixelAfterPaint(window, {10, 10}), 0u);
    EXPECT_EQ(PixelAfterPaint(window, {95, 45}), 0xFF00FF00u);
}

// A folder of its own holding one picture, used as the resource folder while it lives.
class PictureFolder {
public:
    PictureFolder(const std::string& name, const std::string& bytes) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "uikit-pictures-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        folder_ = made ? made : pattern;
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        CPaintManagerUI::ClearResourceZip();
        CPaintManagerUI::SetResourcePath(folder_.string());
    }
    ~PictureFolder() {
        CPaintManagerUI::SetResourcePath("");
        std::filesystem::remove_all(folder_);
    }

private:
    std::filesystem::path folder_;
};

// The red pixels in columns [from, to) of a painting.
int RedPixels(const std::vector<std::uint32_t>& pixels, int from, int to) {
    int red = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int x = static_cast<int>(i % 100);
        if (x >= from && x < to && pixels[i] == 0xFFFF0000u) ++red;
    }
    return red;
}

// A picture keeps one copy after its first draw, and draws the same from it every time after,
// as a control's image and inline in text alike, whichever of them draws it first.
TEST_F(BuilderTest, PicturesDrawTheSameAfterTheirFirstDraw) {
    PictureFolder folder("red.bmp", Bmp({0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}));
    for (const bool inline_first : {false, true}) {
        TestWindow window(R"(<HorizontalLayout>
            <Control name="image" width="50"/>
            <Label name="text" text="{i red.bmp}" showhtml="true"/>
          </HorizontalLayout>)");
        ASSERT_TRUE(window.Open(100, 50));
        window.Find(inline_first ? "image" : "text")->SetVisible(false);
        window.Find("image")->SetBkImage("red.bmp");
        PaintedPixels(window);
        window.Find(inline_first ? "image" : "text")->SetVisible(true);
        auto picture = window.pm.GetImage("red.bmp", std::nullopt);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(picture->pixels.empty()) << inline_first;
        for (int paint = 0; paint < 2; ++paint) {
            const std::vector<std::uint32_t> pixels = PaintedPixels(window);
            EXPECT_EQ(RedPixels(pixels, 0, 50), 50 * 50) << inline_first << paint;
            EXPECT_EQ(RedPixels(pixels, 50, 100), 4) << inline_first << paint;
        }
    }
}

TEST_F(BuilderTest, ClickOnAPaintedLinkRaisesLinkWithItsIndex) {
    TestWindow window(R"(<VerticalLayout>
        <Text name="help" height="50" showhtml="true" text="{a}first{/a}  and  {a mailto:x@y}second{/a}"/>
      </VerticalLayout>)");
    ASSERT_TRUE(window.Open(100, 50));
    PixelAfterPaint(window, {0, 0});
    auto* text = window.Find<CTextUI>("help");
    ASSERT_EQ(text->GetLinkRects().size(), 2u);
    const UiRect& second = text->GetLinkRects()[1];
    ASSERT_FALSE(second.IsEmpty());
    std::vector<WPARAM> links;
    window.on_notify = [&](TNotifyUI& msg) {
        if (msg.sType == "link") links.push_back(msg.wParam);
    };
    LPARAM at = MAKELPARAM_XY((second.left + second.right) / 2, (second.top + second.bottom) / 2);
    window.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    window.SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(links, (std::vector<WPARAM>{1}));
}

}  // namespace
}  // namespace uikit::testing
