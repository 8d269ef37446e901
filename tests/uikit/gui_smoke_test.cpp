// A small layout in a real window on a private X server: the window has the size asked for,
// a click on a button reaches the notifier, and a screenshot goes to the artifacts folder.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "test_window.h"
#include "xvfb.h"

namespace uikit::testing {
namespace {

constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="335,478" caption="0,0,0,30" roundcorner="20,20" mininfo="335,478">
  <Font name="Sans" size="13" default="true"/>
  <Font name="Sans" size="18" bold="true"/>
  <VerticalLayout bkcolor="#FFF0F4F8" inset="8,8,8,8" childpadding="6">
    <Label name="title" height="30" text="{f 1}KORVAN{/f} {c #FF2060C0}QLX K35{/c}" showhtml="true"/>
    <Label name="cjk" height="24" text="通话中：00:01:05" textcolor="#FF333333"/>
    <HorizontalLayout height="40" childpadding="6">
      <Button name="btn_dial" text="Dial" bkcolor="#FF40A040" textcolor="#FFFFFFFF" align="center"/>
      <Button name="btn_hang" text="Hang up" bkcolor="#FFC04040" textcolor="#FFFFFFFF" align="center"/>
    </HorizontalLayout>
    <Option name="line_1" group="lines" height="24" text="Line 1" selected="true"/>
    <Progress name="mic_detect" height="10" min="1" max="100" value="40"/>
    <HorizontalLayout height="24">
      <Edit name="acnt_port" width="60" maxchar="5" textpadding="4,3,4,3" bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FF808080"/>
    </HorizontalLayout>
    <List name="his_list" header="hidden" bordersize="1" bordercolor="#FF808080"/>
  </VerticalLayout>
</Window>)";

// Runs a helper program of the X server to the end; returns what it printed.
std::string RunCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    return output;
}

// Runs a command a little later, in the background, while the test waits in a modal loop.
void RunLater(const std::string& command) {
    std::system(("(sleep 0.5; " + command + ") >/dev/null 2>&1 &").c_str());
}

// The native entry somewhere below a widget; nullptr when there is none.
GtkWidget* FindEntry(GtkWidget* widget) {
    if (GTK_IS_ENTRY(widget)) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child && !found; child = child->next) {
        found = FindEntry(GTK_WIDGET(child->data));
    }
    g_list_free(children);
    return found;
}

// Where the shown entry lies in its top-level window's client area; empty when none is shown.
UiRect ShownEntryRect() {
    GList* windows = gtk_window_list_toplevels();
    UiRect rect;
    for (GList* each = windows; each; each = each->next) {
        GtkWidget* entry = FindEntry(GTK_WIDGET(each->data));
        if (!entry || !gtk_widget_get_visible(entry)) continue;
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(entry, gtk_widget_get_toplevel(entry), 0, 0, &x, &y);
        rect = {x, y, x + gtk_widget_get_allocated_width(entry), y + gtk_widget_get_allocated_height(entry)};
    }
    g_list_free(windows);
    return rect;
}

constexpr UINT kStopTimer = 77;
constexpr UINT kCountTimer = 78;

// Ends the message loop at the tick of its stop timer and counts the ticks of another.
class SmokeWindow : public TestWindow {
public:
    using TestWindow::TestWindow;
    int counted_ticks = 0;
    std::vector<WPARAM> commands;
    std::vector<std::pair<WPARAM, bool>> keys;  // key down with the Shift state

    // Runs the GTK main loop for a while.
    void Spin(unsigned ms) {
        SetTimer(kStopTimer, ms);
        RunMessageLoop();
        KillTimer(kStopTimer);
    }

    // Clicks the middle of a control with the X server's own pointer.
    void ClickOnScreen(const std::string& name) {
        pm.UpdateLayout();
        const UiRect& r = Find(name)->GetPos();
        UiPoint at = ClientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        RunCommand("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                   " click 1");
        Spin(300);
    }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_TIMER && wParam == kStopTimer) {
            PostQuitMessage(0);
            return 0;
        }
        if (msg == WM_TIMER && wParam == kCountTimer) {
            ++counted_ticks;
            return 0;
        }
        if (msg == WM_COMMAND) commands.push_back(wParam);
        if (msg == WM_KEYDOWN) keys.emplace_back(wParam, GetKeyState(VK_SHIFT) < 0);
        return TestWindow::HandleMessage(msg, wParam, lParam);
    }
};

// One X server for all the tests: GTK keeps the display it first opened for the whole process.
class GuiSmokeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<Xvfb>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override { ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start"; }

    static std::unique_ptr<Xvfb> server_;
};

std::unique_ptr<Xvfb> GuiSmokeTest::server_;

TEST_F(GuiSmokeTest, ShowsALayoutInARealWindow) {
    ASSERT_TRUE(InitUiKit(BackendKind::kGtk));
    {
        SmokeWindow window(kLayout);
        ASSERT_TRUE(window.Open(335, 478));
        window.SetTitle("uikit smoke");
        window.SetOpacity(240);
        window.SetRoundCorner(window.pm.GetRoundCorner());
        auto* list = window.Find<CListUI>("his_list");
        for (int i = 0; i < 30; ++i) {
            auto* row = new CListLabelElementUI;
            row->SetText("Row " + std::to_string(i) + "  8613800" + std::to_string(100 + i));
            list->Add(row);
        }
        window.CenterWindow();
        window.ShowWindow(true, true);
        window.Spin(700);

        EXPECT_EQ(window.GetClientRect(), (UiRect{0, 0, 335, 478}));
        std::string geometry = RunCommand("xwininfo -name 'uikit smoke' 2>/dev/null");
        EXPECT_NE(geometry.find("Width: 335"), std::string::npos) << geometry;
        EXPECT_NE(geometry.find("Height: 478"), std::string::npos) << geometry;

        window.ClickOnScreen("btn_dial");
        EXPECT_EQ(window.Events(), (std::vector<std::string>{"click:btn_dial"}));

        // An edit takes typed text through a real entry while it has the focus.
        window.ClickOnScreen("acnt_port");
        RunCommand("xdotool type --delay 20 8060123");
        window.Spin(400);
        EXPECT_EQ(window.Find("acnt_port")->GetText(), "80601");
        // The entry covers the edit's text area and nothing beside it, however narrow the edit.
        const UiRect port = window.Find("acnt_port")->GetPos();
        EXPECT_EQ(ShownEntryRect(), (UiRect{port.left + 4, port.top + 3, port.right - 4, port.bottom - 3}));

        // Keys reach the window as virtual-key codes once the focus left the edit.
        window.ClickOnScreen("cjk");
        window.keys.clear();
        RunCommand("xdotool key shift+3 KP_Multiply KP_5 BackSpace Return");
        window.Spin(400);
        EXPECT_EQ(window.keys, (std::vector<std::pair<WPARAM, bool>>{{VK_SHIFT, false},
                                                                      {'3', true},
                                                                      {VK_MULTIPLY, false},
                                                                      {VK_NUMPAD0 + 5, false},
                                                                      {VK_BACK, false},
                                                                      {VK_RETURN, false}}));

        // Message boxes run a nested loop in which timers keep firing.
        window.SetTimer(kCountTimer, 50);
        RunLater("xdotool key Return");
        EXPECT_EQ(UiMessageBox(&window, "Missing skin data..", "ERROR", MB_OK | MB_ICONERROR), IDOK);
        EXPECT_GT(window.counted_ticks, 3);
        RunLater("xdotool key Escape");
        EXPECT_EQ(UiMessageBox(&window, "Quit?", "", MB_YESNO | MB_ICONQUESTION), IDNO);
        window.KillTimer(kCountTimer);

        // A pop-up menu at the cursor: the chosen item arrives as a command.
        PopupMenu menu;
        menu.AppendItem(301, "About(&A)");
        menu.AppendSeparator();
        menu.AppendItem(302, "Quit(&Q)");
        RunLater("xdotool key Down Return");
        EXPECT_EQ(UiTrackPopupMenu(&window, menu, GetCursorPos()), 301u);
        window.Spin(100);
        EXPECT_EQ(window.commands, (std::vector<WPARAM>{301}));

        auto tray = UiCreateTrayIcon({&window, 128, 0x8800, "KORVAN QLX K35", ""});
        EXPECT_TRUE(tray);

        std::filesystem::create_directories(KORVAN_ARTIFACTS_DIR);
        std::string shot = std::string(KORVAN_ARTIFACTS_DIR) + "/uikit_smoke.png";
        RunCommand("import -window root -crop 335x478+" + std::to_string(window.GetWindowRect().left) +
            "+" + std::to_string(window.GetWindowRect().top) + " '" + shot + "'");
        EXPECT_TRUE(std::filesystem::exists(shot));
        window.DestroyWindow();
    }
    ShutdownUiKit();
}

// Work posted just before the kit shuts down leaves a wake-up behind on the main loop, which the
// next backend's loop must not run for the one that is gone.
TEST_F(GuiSmokeTest, AWakeUpLeftByAGoneBackendDoesNothing) {
    ASSERT_TRUE(InitUiKit(BackendKind::kGtk));
    bool ran = false;
    PostToUiThread([&] { ran = true; });
    ShutdownUiKit();
    ASSERT_TRUE(InitUiKit(BackendKind::kGtk));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_FALSE(ran);
    ShutdownUiKit();
}

}  // namespace
}  // namespace uikit::testing
