#include <string>
#include <vector>

#include "app/shell/about_box.h"
#include "app/accounts/account_slots.h"
#include "app/store/database.h"
#include "app/accounts/default_account.h"
#include "app/shell/right_panels.h"
#include "app/screen.h"
#include "app/shell/tray_icon.h"
#include "sua/sua.h"
#include "tests/app/accounts/account_phone_fixture.h"

namespace {

using namespace app;
using uikit::headless::MenuCall;

class TrayPhoneTest : public AccountPhoneTest {
protected:
    void SetUp() override {
        AccountPhoneTest::SetUp();
        uikit::headless::Responder responder;
        responder.message_box = [this](const uikit::headless::MessageBoxCall& call) {
            return (call.type & uikit::MB_BUTTON_MASK) == uikit::MB_YESNO ? question_answer_ : uikit::IDOK;
        };
        responder.menu = [this](const MenuCall&) { return menu_choice_; };
        backend_->SetResponder(responder);
        db_ = PrepareDatabaseOnFreePorts();
    }
    void Register(Registrar& registrar, size_t slot) {
        ASSERT_NO_FATAL_FAILURE(AnswerNextRegister(registrar, 200));
        ASSERT_TRUE(PumpUntil([&] { return g_accounts[slot].registered; }));
    }
    std::vector<std::string> MenuTexts(size_t index) const {
        std::vector<std::string> texts;
        for (const uikit::MenuItem& item : backend_->Menus().at(index).menu.items) {
            texts.push_back(item.separator ? "-" : item.text);
        }
        return texts;
    }
    void TrayEvent(uikit::LPARAM event) { window_->SendMessage(WM_TRAY_NOTIFY, TRAY_ICON_ID, event); }

    uikit::UINT menu_choice_ = 0;
};

TEST_F(TrayPhoneTest, IconComesWithTheStartUpTickAndGoesAtQuit) {
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(window_->m_trayIcon, nullptr);
    backend_->AdvanceClock(1000);
    EXPECT_NE(window_->m_trayIcon, nullptr);
    backend_->AdvanceClock(5000);
    EXPECT_NE(window_->m_trayIcon, nullptr);
    question_answer_ = uikit::IDYES;
    window_->QuitApp();
    EXPECT_EQ(window_->m_trayIcon, nullptr);
}

TEST_F(TrayPhoneTest, RightClickContextMenuAndSystemButtonOpenTheSameMenuAtTheCursor) {
    StartAndTick();
    backend_->SetCursorPos({1100, 990});
    TrayEvent(uikit::WM_RBUTTONUP);
    window_->SendMessage(uikit::WM_CONTEXTMENU);
    Notify(uikit::kNotifyClick, "sys_ico");
    ASSERT_EQ(backend_->Menus().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(MenuTexts(i), (std::vector<std::string>{SkinText("uistr_menu_about"), "-",
                                                          SkinText("uistr_menu_quit")}));
        EXPECT_EQ(backend_->Menus()[i].at.x, 1100);
        EXPECT_EQ(backend_->Menus()[i].at.y, 990);
        EXPECT_EQ(backend_->Menus()[i].owner, window_);
    }
    EXPECT_EQ(MenuTexts(0)[0], "About(&A)") << "English layout";
}

TEST_F(TrayPhoneTest, OtherTrayEventsDoNothing) {
    StartAndTick();
    window_->ShowWindow(false);
    // Mouse moves, other buttons, double clicks; balloon shown and timed out.
    const uikit::UINT events[] = {uikit::WM_MOUSEMOVE, uikit::WM_LBUTTONUP, uikit::WM_LBUTTONDBLCLK,
                                  uikit::WM_RBUTTONDOWN, 0x0402, 0x0404};
    for (uikit::UINT event : events) TrayEvent(event);
    EXPECT_TRUE(backend_->Menus().empty());
    EXPECT_FALSE(window_->IsWindowVisible());
}

TEST_F(TrayPhoneTest, AboutBoxHasThreeLinesAndNoCaption) {
    StartAndTick();
    menu_choice_ = IDM_ABOUT;
    TrayEvent(uikit::WM_RBUTTONUP);
    backend_->Pump();
    ASSERT_EQ(backend_->MessageBoxes().size(), 1u);
    const auto& box = backend_->MessageBoxes()[0];
    EXPECT_EQ(box.text.rfind(std::string("KORVAN QLX K35 V3.0\r\n") + SkinText("uistr_about_msg") + "\r\n", 0), 0u)
        << box.text;
    EXPECT_NE(box.text.back(), '\n') << "a third line follows";
    EXPECT_EQ(box.caption, "");
    EXPECT_EQ(box.type, uikit::MB_OK | uikit::MB_ICONINFORMATION);
    EXPECT_EQ(box.owner, window_);
}

TEST_F(TrayPhoneTest, QuitFromTheMenuAsksFirstAndNoKeepsTheIcon) {
    StartAndTick();
    menu_choice_ = IDM_QUIT;
    window_->SendMessage(uikit::WM_CONTEXTMENU);
    backend_->Pump();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{SkinText("uistr_quit_alert")});
    EXPECT_NE(g_mainWindow, nullptr);
    EXPECT_NE(window_->m_trayIcon, nullptr);
}

TEST_F(TrayPhoneTest, LeftClickShowsAHiddenWindowCentredWithItsPanelAndTheDialButtonFocused) {
    StartAndTick();
    backend_->SetScreen({1600, 1000}, {0, 40, 1600, 1000});
    Notify(uikit::kNotifyClick, "history");
    window_->MoveWindow(5, 7, 1014, 478);
    Notify(uikit::kNotifyClick, "minbtn");
    ASSERT_FALSE(window_->IsWindowVisible());
    EXPECT_NE(window_->m_trayIcon, nullptr);

    TrayEvent(uikit::WM_LBUTTONDOWN);
    EXPECT_TRUE(window_->IsWindowVisible());
    const uikit::UiRect rect = window_->GetWindowRect();
    EXPECT_EQ(rect.left, (1600 - 1014) / 2);
    EXPECT_EQ(rect.top, 40 + (960 - 478) / 2);
    EXPECT_EQ(rect.Width(), 1014);
    EXPECT_TRUE(Control("right_his")->IsOwnVisible());
    EXPECT_EQ(g_paintManager->GetFocus(), Control("btn_dial"));

    // While visible, a click only brings the window to the front, where it is.
    window_->MoveWindow(5, 7, 1014, 478);
    TrayEvent(NIN_BALLOONUSERCLICK);
    EXPECT_EQ(window_->GetWindowRect().left, 5);
    EXPECT_EQ(window_->GetWindowRect().top, 7);
}

// Without a notification area a hidden window could never come back: the minimise button
// iconifies it to the task bar instead, from where it is restored.
TEST_F(TrayPhoneTest, MinimiseHidesToTheTrayOnlyWhereTheIconIsShown) {
    for (const bool embedded : {true, false}) {
        SCOPED_TRACE(embedded);
        backend_->SetTrayEmbedded(embedded);
        if (!window_) StartAndTick();
        Notify(uikit::kNotifyClick, "minbtn");
        EXPECT_EQ(window_->IsWindowVisible(), !embedded);
        EXPECT_EQ(window_->IsIconic(), !embedded);
        TrayEvent(uikit::WM_LBUTTONDOWN);
        EXPECT_TRUE(window_->IsWindowVisible());
        EXPECT_FALSE(window_->IsIconic());
    }
    Notify(uikit::kNotifyClick, "minbtn");
    window_->SendMessage(uikit::WM_SYSCOMMAND, uikit::SC_RESTORE);  // the task bar's restore
    EXPECT_TRUE(window_->IsWindowVisible());
    EXPECT_FALSE(window_->IsIconic());
}

TEST_F(TrayPhoneTest, WindowHiddenToATrayThatGoesAwayComesToTheTaskBar) {
    StartAndTick();
    Notify(uikit::kNotifyClick, "minbtn");
    ASSERT_FALSE(window_->IsWindowVisible());
    backend_->SetTrayEmbedded(false);
    EXPECT_TRUE(window_->IsWindowVisible());
    EXPECT_TRUE(window_->IsIconic());
}

TEST_F(TrayPhoneTest, MinimiseBeforeTheIconExistsIconifies) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_EQ(window_->m_trayIcon, nullptr);
    Notify(uikit::kNotifyClick, "minbtn");
    EXPECT_TRUE(window_->IsWindowVisible());
    EXPECT_TRUE(window_->IsIconic());
}

TEST_F(TrayPhoneTest, AccountMenuOffersRegisteredAccountsAndMakesTheChoiceTheDefault) {
    Registrar first;
    Registrar third;
    StartWith({{.server = first.server(), .user = "100", .is_default = true},
               {.server = third.server(), .user = "300"}});
    Register(first, 0);
    const std::string third_register = third.NextRegister();  // not answered yet

    Notify(uikit::kNotifySetFocus, "stat_ext");
    EXPECT_EQ(g_paintManager->GetFocus(), Control("btn_dial"));
    ASSERT_EQ(backend_->Menus().size(), 1u);
    const auto& items = backend_->Menus()[0].menu.items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, SkinText("uistr_ext_list_outgoing"));
    EXPECT_EQ(items[2].id, 500u);
    EXPECT_TRUE(items[2].enabled);
    EXPECT_EQ(items[3].id, 501u);
    EXPECT_EQ(items[3].text, "300@" + third.server());
    EXPECT_FALSE(items[3].enabled) << "not registered yet";

    third.Answer(third_register, 200, sua::transport_port());
    ASSERT_TRUE(PumpUntil([] { return g_accounts[1].registered; }));
    menu_choice_ = 501;
    Notify(uikit::kNotifySetFocus, "stat_ext");
    EXPECT_TRUE(backend_->Menus()[1].menu.items[3].enabled);
    backend_->Pump();
    EXPECT_EQ(g_defaultAccount, 1);
    EXPECT_FALSE(g_accounts[0].is_default);
    backend_->AdvanceClock(1000);
    EXPECT_EQ(Control("stat_ext")->GetText(), "{f 2}300{/f}");

    // The choice is stored at quit and holds after a new start.
    Restart();
    EXPECT_EQ(g_defaultAccount, 1);
}

}  // namespace
