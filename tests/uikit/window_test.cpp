// The window wrapper and the headless backend: creation, timers, posted work, message boxes,
// menus and the hit test that decides between a click and a drag.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "test_window.h"

namespace uikit::testing {
namespace {

using WindowTest = HeadlessTest;

// Records its messages; answers WM_NCHITTEST with a caption band across the top.
class RecordingWindow : public TestWindow {
public:
    using TestWindow::TestWindow;
    std::vector<std::pair<UINT, WPARAM>> messages;
    bool fail_create = false;
    bool finalised = false;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        messages.emplace_back(msg, wParam);
        if (msg == WM_CREATE && fail_create) return -1;
        if (msg == WM_NCHITTEST) {
            UiPoint client = ScreenToClient({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return client.y < 10 ? HTCAPTION : HTCLIENT;
        }
        return TestWindow::HandleMessage(msg, wParam, lParam);
    }
    void OnFinalMessage(HWND) override { finalised = true; }
};

bool Saw(const RecordingWindow& w, UINT msg) {
    for (const auto& [m, _] : w.messages) {
        if (m == msg) return true;
    }
    return false;
}

TEST_F(WindowTest, CreationRunsCreateAndAFailedCreateDestroysTheWindow) {
    RecordingWindow ok("<Control/>");
    ASSERT_TRUE(ok.Open(335, 478));
    EXPECT_TRUE(Saw(ok, WM_CREATE));
    EXPECT_EQ(ok.GetClientRect(), (UiRect{0, 0, 335, 478}));
    ok.CenterWindow();
    EXPECT_EQ(ok.GetWindowRect().left, (1280 - 335) / 2);

    RecordingWindow failed("<Control/>");
    failed.fail_create = true;
    EXPECT_FALSE(failed.Open(100, 100));
    EXPECT_TRUE(Saw(failed, WM_DESTROY));
    EXPECT_TRUE(Saw(failed, WM_NCDESTROY));
    EXPECT_TRUE(failed.finalised);
    EXPECT_EQ(failed.GetHWND(), nullptr);
}

TEST_F(WindowTest, CentringKeepsTheWholeWindowOnTheWorkArea) {
    struct Case {
        UiRect work_area;
        UiSize window;
        UiRect placed;
    };
    const Case cases[] = {
        {{0, 0, 1280, 1024}, {1015, 478}, {132, 273, 1147, 751}},
        {{60, 30, 1280, 1024}, {335, 478}, {502, 288, 837, 766}},
        // Wider and taller than the work area: made to fit, right and bottom edges included.
        {{0, 0, 800, 560}, {1015, 600}, {0, 0, 800, 560}},
        {{100, 40, 900, 600}, {1015, 478}, {100, 81, 900, 559}},
    };
    for (const Case& c : cases) {
        Backend().SetScreen({c.work_area.right, c.work_area.bottom}, c.work_area);
        TestWindow window("<Control/>");
        ASSERT_TRUE(window.Open(c.window.cx, c.window.cy));
        window.CenterWindow();
        EXPECT_EQ(window.GetWindowRect(), c.placed) << c.window.cx << "x" << c.window.cy;
    }
}

TEST_F(WindowTest, MinimumSizeComesFromTheLayout) {
    TestWindow window(R"(<Window mininfo="335,478"><Control/></Window>)");
    ASSERT_TRUE(window.Open(400, 500));
    MINMAXINFO info{};
    window.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize, (UiPoint{335, 478}));
}

TEST_F(WindowTest, TimersFireOnTheManualClockInOrder) {
    RecordingWindow window("<Control/>");
    ASSERT_TRUE(window.Open(100, 100));
    window.SetTimer(1, 1000);
    window.SetTimer(4, 300);
    window.SetTimer(5, 100);
    window.messages.clear();
    Backend().AdvanceClock(99);
    EXPECT_TRUE(window.messages.empty());
    Backend().AdvanceClock(1);
    window.KillTimer(5);
    window.SetTimer(4, 100);  // setting an id again replaces its period
    Backend().AdvanceClock(1000);
    std::vector<WPARAM> ticks;
    for (const auto& [msg, id] : window.messages) {
        if (msg == WM_TIMER) ticks.push_back(id);
    }
    // Timer 4 now falls due at 200, 300 ... 1100; at 1000 timer 1, set first, goes first.
    std::vector<WPARAM> expected{5};
    for (int i = 0; i < 8; ++i) expected.push_back(4);
    expected.insert(expected.end(), {1, 4, 4});
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(Backend().TimerPeriod(&window, 4), 100u);
    EXPECT_FALSE(Backend().TimerPeriod(&window, 5));
}

TEST_F(WindowTest, PostedWorkRunsInOrderWhenPumped) {
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) PostToUiThread([&order, i] { order.push_back(i); });
    });
    worker.join();
    PostToUiThread([&] {
        order.push_back(100);
        // Work posted by work runs after it, never inside it.
        PostToUiThread([&] { order.push_back(101); });
        order.push_back(102);
    });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(Backend().Pump(), 102u);
    ASSERT_EQ(order.size(), 103u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(order[101], 102);
    EXPECT_EQ(order[102], 101);
}

TEST_F(WindowTest, WorkPostedAfterInputWaitsForTheNextPump) {
    std::vector<std::string> order;
    PostAfterInput([&] {
        order.push_back("step 1");
        PostAfterInput([&] { order.push_back("step 2"); });
    });
    PostToUiThread([&] { order.push_back("posted"); });
    EXPECT_EQ(Backend().Pump(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "step 1"}));
    EXPECT_EQ(Backend().Pump(), 1u);
    EXPECT_EQ(order.back(), "step 2");
    EXPECT_EQ(Backend().Pump(), 0u);
}

TEST_F(WindowTest, PostedMessagesToADestroyedWindowAreDropped) {
    auto window = std::make_unique<RecordingWindow>("<Control/>");
    ASSERT_TRUE(window->Open(100, 100));
    window->PostMessage(WM_COMMAND, 301);
    window.reset();
    EXPECT_EQ(Backend().Pump(), 1u);
}

TEST_F(WindowTest, MessageBoxesAreAnsweredByTheScriptAndPumpQueuedWork) {
    bool ran = false;
    PostToUiThread([&] { ran = true; });
    EXPECT_EQ(UiMessageBox(nullptr, "Quit?", "", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_TRUE(ran);
    EXPECT_EQ(UiMessageBox(nullptr, "x", "", MB_OK), IDOK);
    EXPECT_EQ(UiMessageBox(nullptr, "x", "", MB_OKCANCEL), IDCANCEL);

    headless::Responder responder;
    responder.message_box = [](const headless::MessageBoxCall& call) {
        return call.text == "Delete ?" ? IDYES : IDNO;
    };
    Backend().SetResponder(responder);
    EXPECT_EQ(UiMessageBox(nullptr, "Delete ?", "", MB_YESNO), IDYES);
    ASSERT_EQ(Backend().MessageBoxes().size(), 4u);
    EXPECT_EQ(Backend().MessageBoxes()[0].type, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(WindowTest, AChosenMenuItemArrivesAsACommand) {
    RecordingWindow window("<Control/>");
    ASSERT_TRUE(window.Open(100, 100));
    PopupMenu menu;
    menu.AppendItem(301, "About(&A)");
    menu.AppendSeparator();
    menu.AppendItem(302, "Quit(&Q)");
    menu.AppendItem(500, "grey@host", false);
    headless::Responder responder;
    UINT pick = 302;
    responder.menu = [&](const headless::MenuCall&) { return pick; };
    Backend().SetResponder(responder);

    window.messages.clear();
    EXPECT_EQ(UiTrackPopupMenu(&window, menu, {5, 5}), 302u);
    EXPECT_FALSE(Saw(window, WM_COMMAND));  // it is posted, as the desktop does
    Backend().Pump();
    ASSERT_TRUE(Saw(window, WM_COMMAND));
    EXPECT_EQ(window.messages.back(), (std::pair<UINT, WPARAM>{WM_COMMAND, 302}));

    pick = 500;  // a greyed item cannot be chosen
    EXPECT_EQ(UiTrackPopupMenu(&window, menu, {5, 5}), 0u);
    ASSERT_EQ(Backend().Menus().size(), 2u);
    EXPECT_TRUE(Backend().Menus()[0].menu.items[1].separator);
}

TEST_F(WindowTest, APressInTheCaptionBandDragsInsteadOfClicking) {
    RecordingWindow window(
        "<VerticalLayout><Button name='top' height='10'/><Button name='below'/></VerticalLayout>");
    ASSERT_TRUE(window.Open(100, 100));
    window.Click("top");
    window.Click("below");
    EXPECT_EQ(window.Events(), (std::vector<std::string>{"click:below"}));
}

TEST_F(WindowTest, SystemCommandsMaximiseAndRestore) {
    RecordingWindow window("<Control/>");
    ASSERT_TRUE(window.Open(335, 478));
    window.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    EXPECT_TRUE(window.IsZoomed());
    EXPECT_EQ(window.GetWindowRect(), Backend().GetWorkArea());
    window.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_FALSE(window.IsZoomed());
    EXPECT_EQ(window.GetClientRect(), (UiRect{0, 0, 335, 478}));
}

TEST_F(WindowTest, KeysGoToTheFocusedEditAndShiftIsReported) {
    TestWindow window("<VerticalLayout><Edit name='e' maxchar='5' height='20'/></VerticalLayout>");
    ASSERT_TRUE(window.Open(100, 100));
    window.Click("e");
    Backend().TypeText(window, "ab\xE4\xB8\xAD" "cdef");
    auto* edit = window.Find<CEditUI>("e");
    EXPECT_EQ(edit->GetText(), "ab\xE4\xB8\xAD" "cd");
    Backend().KeyDown(window, VK_BACK);
    Backend().KeyDown(window, VK_BACK);
    EXPECT_EQ(edit->GetText(), "ab\xE4\xB8\xAD");
    Backend().KeyDown(window, VK_BACK);
    EXPECT_EQ(edit->GetText(), "ab");

    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    Backend().SetKeyDown(VK_SHIFT, true);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
}

TEST_F(WindowTest, BrowserPlaceholderOpensAddressesThroughTheDesktop) {
    TestWindow window("<ActiveX name='ie' clsid='{8856F961-340A-11D0-A96B-00C04FD705A2}'/>");
    ASSERT_TRUE(window.Open(100, 100));
    auto* ie = window.Find<CActiveXUI>("ie");
    ASSERT_TRUE(ie);
    EXPECT_TRUE(ie->Navigate("mailto:someone@example.org"));
    EXPECT_EQ(Backend().OpenedUris(), (std::vector<std::string>{"mailto:someone@example.org"}));
    EXPECT_FALSE(ie->Navigate(""));
}

}  // namespace
}  // namespace uikit::testing
