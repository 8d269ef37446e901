#include "app/phone_tables.h"
#include "app/shell/right_panels.h"
#include "app/screen.h"
#include "tests/app/phone_fixture.h"
#include "uikit/button.h"

namespace {

using namespace app;

class MainWindowTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        PrepareDatabaseOnFreePorts();
        ASSERT_NE(Start(), nullptr);
        home_ = window_->GetWindowRect();
    }
    bool Visible(const char* name) const {
        uikit::CControlUI* control = Control(name);
        return control && control->IsOwnVisible();
    }
    uikit::UiRect home_;
};

TEST_F(MainWindowTest, PanelButtonsWidenTheWindowAndCloseItBackHome) {
    struct PanelCase {
        const char* open_button;
        const char* container;
        int width;
    };
    const PanelCase cases[] = {
        {"history", "right_his", 1014},  {"directory", "right_dir", 855},
        {"setting", "right_setting", 1014}, {"volume", "right_volume", 735},
        {"more_line", "right_more_line", 855},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.open_button);
        Notify(uikit::kNotifyClick, c.open_button);
        EXPECT_EQ(window_->GetWindowRect().Width(), c.width);
        EXPECT_EQ(window_->GetWindowRect().Height(), 478);
        EXPECT_TRUE(Visible(c.container));
        EXPECT_FALSE(Visible("right_fav"));
        EXPECT_FALSE(Visible(c.open_button));
        EXPECT_TRUE(Visible((std::string(c.open_button) + "_sel").c_str()));
        for (const PanelCase& other : cases) {
            if (&other == &c) continue;
            EXPECT_FALSE(Visible(other.container)) << other.container;
            EXPECT_TRUE(Visible(other.open_button)) << other.open_button;
        }
    }
    // Dragged elsewhere, the window still closes back to where it was centred.
    window_->SetWindowPos(5, 7, 0, 0, uikit::SWP_NOSIZE | uikit::SWP_NOZORDER);
    Notify(uikit::kNotifyClick, "right_back");
    EXPECT_EQ(window_->GetWindowRect(), home_);
    EXPECT_EQ(g_shownPanel, PANEL_NONE);
    EXPECT_TRUE(Visible("more_line"));
    EXPECT_FALSE(Visible("more_line_sel"));
}

TEST_F(MainWindowTest, HelpButtonTogglesTheHelpPanelAtTheLayoutsWidth) {
    Notify(uikit::kNotifyClick, "btn_help");
    EXPECT_EQ(window_->GetWindowRect().Width(), 785);  // English layout
    EXPECT_TRUE(Visible("right_help"));
    EXPECT_EQ(g_shownPanel, PANEL_HELP);
    Notify(uikit::kNotifyClick, "btn_help");
    EXPECT_EQ(window_->GetWindowRect(), home_);
}

TEST_F(MainWindowTest, PanelNearTheScreenEdgeMovesLeft) {
    backend_->SetScreen({1280, 1024}, {0, 0, 1280, 1024});
    window_->SetWindowPos(1180, 40, 0, 0, uikit::SWP_NOSIZE | uikit::SWP_NOZORDER);
    Notify(uikit::kNotifyClick, "history");
    EXPECT_EQ(window_->GetWindowRect(), (uikit::UiRect{266, 40, 1280, 518}));
}

TEST_F(MainWindowTest, SettingWithNoAccountStartsTheNewAccountForm) {
    backend_->AdvanceClock(1000);
    Notify(uikit::kNotifyClick, "setting");
    EXPECT_EQ(Control("acnt_port")->GetText(), "8060");
    EXPECT_EQ(Control("acnt_timeout")->GetText(), "60");
    EXPECT_EQ(Control("acnt_srv")->GetText(), "");
    EXPECT_TRUE(Visible("acnt_new"));
    EXPECT_FALSE(Visible("acnt_apply"));
    EXPECT_TRUE(dynamic_cast<uikit::COptionUI*>(Control("acnt_enabled"))->IsSelected());
    EXPECT_TRUE(dynamic_cast<uikit::COptionUI*>(Control("soft_phone"))->IsSelected());
    EXPECT_FALSE(window_->m_editMode);
}

TEST_F(MainWindowTest, CaptionButtonsAreKnownByIdentityNotByName) {
    // A second control that merely bears the name does not ask the quit question.
    uikit::CLabelUI impostor;
    impostor.SetName("closebtn");
    g_paintManager->SendNotify(&impostor, uikit::kNotifyClick);
    EXPECT_TRUE(BoxTexts().empty());
    Notify(uikit::kNotifyClick, "closebtn");
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], SkinText("uistr_quit_alert"));
    Notify(uikit::kNotifyClick, "minbtn");
    EXPECT_TRUE(window_->IsIconic()) << "no tray icon before the start-up tick";
}

TEST_F(MainWindowTest, WebAddressButtonOpensTheMakersAddressWithTheDesktop) {
    const std::string address = Control("link_url")->GetText();
    EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
    Notify(uikit::kNotifyClick, "link_url");
    EXPECT_EQ(backend_->OpenedUris(), std::vector<std::string>{address});
}

TEST_F(MainWindowTest, SystemCloseAsksTheQuitQuestionAndNoKeepsTheWindow) {
    EXPECT_EQ(window_->SendMessage(uikit::WM_SYSCOMMAND, uikit::SC_CLOSE), 0);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(g_mainWindow, nullptr);
}

TEST_F(MainWindowTest, MaximiseAndRestoreSwapTheirButtons) {
    Notify(uikit::kNotifyClick, "maxbtn");
    ASSERT_TRUE(window_->IsZoomed());
    EXPECT_FALSE(Visible("maxbtn"));
    EXPECT_TRUE(Visible("restorebtn"));
    Notify(uikit::kNotifyClick, "restorebtn");
    EXPECT_FALSE(window_->IsZoomed());
    EXPECT_TRUE(Visible("maxbtn"));
    EXPECT_FALSE(Visible("restorebtn"));
}

TEST_F(MainWindowTest, HitTestThroughTheMessageMap) {
    const auto hit = [&](int x, int y) {
        const uikit::UiPoint screen = window_->ClientToScreen({x, y});
        return window_->SendMessage(uikit::WM_NCHITTEST, 0, uikit::MAKELPARAM_XY(screen.x, screen.y));
    };
    EXPECT_EQ(hit(2, 2), uikit::HTTOPLEFT);
    EXPECT_EQ(hit(167, 40), uikit::HTCLIENT);
    EXPECT_EQ(hit(332, 476), uikit::HTBOTTOMRIGHT);
}

TEST_F(MainWindowTest, CallerLabelFocusMovesTheNumberIntoTheDialBoxOnlyOnAFreeLine) {
    SetControlText("stat_callin", "8001 is calling");
    g_lineCallIds[0] = 5;
    Notify(uikit::kNotifySetFocus, "stat_callin");
    EXPECT_EQ(Control("stat_callin")->GetText(), "8001 is calling");
    g_lineCallIds[0] = -1;
    Notify(uikit::kNotifySetFocus, "stat_callin");
    EXPECT_EQ(Control("stat_callin")->GetText(), "");
    EXPECT_EQ(Control("edit_dialnum")->GetText(), "8001");
    EXPECT_TRUE(Visible("edit_dialnum"));
}

TEST_F(MainWindowTest, CallerLabelOfOneCharacterStaysWhateverItsBytes) {
    for (const char* text : {"7", "王"}) {
        SetControlText("stat_callin", text);
        Notify(uikit::kNotifySetFocus, "stat_callin");
        EXPECT_EQ(Control("stat_callin")->GetText(), text);
    }
}

TEST_F(MainWindowTest, StartUpStateOfTheButtons) {
    EXPECT_TRUE(Visible("btn_dial"));
    EXPECT_FALSE(Visible("btn_hang"));
    EXPECT_FALSE(Visible("btn_connect"));
    for (const char* unused : {"mute", "xfer", "conf"}) EXPECT_FALSE(Control(unused)->IsEnabled());
}

}  // namespace
