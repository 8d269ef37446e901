// Every panel of the running phone, in both layouts, filled with long names and every status
// text the phone writes, checked with the kit's own layout and text measurement: each text is
// whole or ended by the kit's ellipsis (status texts always whole), each list heading spans its
// column's cells with its sort buttons right after its words, each option shows its own words
// after its indicator, and no two controls overlap. A screenshot of each panel is kept for people
// to look at; a fault names the panel, the control and the text.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/accounts/account_lists.h"
#include "app/accounts/account_slots.h"
#include "app/accounts/account_status_line.h"
#include "app/accounts/default_account.h"
#include "app/audio/sound_device_access.h"
#include "app/shell/main_window.h"
#include "app/skin_pattern.h"
#include "app/screen.h"
#include "tests/app/fake_sound_device.h"
#include "tests/app/phone_fixture.h"
#include "uikit/button.h"
#include "uikit/kit.h"
#include "uikit/layout_check.h"
#include "uikit/list.h"

namespace {

using namespace app;

struct Look {
    int lang;
    const char* language;
};

// Texts as long as the phone keeps them, in the layout's language.
struct SampleTexts {
    const char* caller;  // at most the 29 bytes read of a caller's name
    const char* contact;
    const char* provider;
    const char* account_name;
};

constexpr SampleTexts kEnglish{"Maximilian Alexander Johnson", "Bartholomew O''Sullivan-Smythe",
                               "Northwind Telecom Services", "Alexandra Montgomery-Smith"};
constexpr SampleTexts kChinese{"欧阳娜娜王小明先生", "欧阳娜娜的办公室前台电话", "中国电信江苏分公司", "欧阳娜娜的办公室"};

// An e-mail address of an everyday length shows whole in either language.
constexpr const char* kOrdinaryEmail = "bob@example.com";

// Sound devices named as a Linux desktop names them.
class LongNamedSoundDevices : public SoundDeviceAccess {
public:
    std::vector<sua::SndDevInfo> List() override {
        return {Device("alsa_output.pci-0000_00_1f.3.analog-stereo", 0, 2),
                Device("alsa_input.usb-Logitech_USB_Headset_H390-00.mono-fallback", 1, 0),
                Device("Built-in Audio Analog Stereo", 2, 2)};
    }
    SoundDevicePair Current() override { return {1, 0}; }
    void Use(SoundDevicePair) override {}
};

void RunFor(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(5000);
    }
}

// The label children of a container that show: the headings of a heading row, the cells of a
// list row.
std::vector<uikit::CControlUI*> ShownTextItems(const uikit::CControlUI& container, bool with_buttons) {
    std::vector<uikit::CControlUI*> items;
    for (int i = 0; i < container.GetChildCount(); ++i) {
        uikit::CControlUI* item = container.GetChildAt(i);
        if (!item->IsVisible() || !dynamic_cast<uikit::CLabelUI*>(item)) continue;
        if (!with_buttons && dynamic_cast<uikit::CButtonUI*>(item)) continue;
        items.push_back(item);
    }
    return items;
}

class FitLookTest : public PhoneTest, public ::testing::WithParamInterface<Look> {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        folder_ = StartLookKit();
        if (folder_.empty()) GTEST_SKIP() << "needs a display and a shots folder";
        g_services.sound_devices = &devices_;
    }

    void TearDown() override {
        g_services.sound_devices = nullptr;
        PhoneTest::TearDown();
    }

    bool English() const { return GetParam().lang != 0; }
    const SampleTexts& Samples() const { return English() ? kEnglish : kChinese; }

    void PrepareRows() {
        const std::string contact = Samples().contact;
        const std::string caller = Samples().caller;
        RunSql(PrepareDatabaseOnFreePorts(),
               "update system set lang = " + std::to_string(GetParam().lang) + ";"
               "insert into addr(name, phone, type, email) values('" + contact +
                   "', '0086013800138000', 2, 'bartholomew.osullivan@example.org');"
               "insert into addr(name, phone, type, email) values('O''Brien', '2001', 1, '');"
               "insert into addr(name, phone, type, email) values('Bob', '2002', 1, '" +
                   std::string(kOrdinaryEmail) + "');"
               "insert into history(type, answered, number, time, length, display_name) values"
               "(1, 1, '*90086013800138000', '2026-03-01 09:00:00', '4000', ''),"
               "(2, 2, '6006', '2026-03-01 09:50:00', '0', '" + caller + "'),"
               "(2, 0, '5005', '2026-03-01 10:05:00', '0', '00000'),"
               "(1, 3, '#21', '2026-03-01 10:20:00', '0', '');");
    }

    // Three accounts with the longest texts the lists show.
    void FillAccounts() {
        for (size_t slot = 0; slot < ACCOUNT_SLOT_COUNT; ++slot) {
            AccountSlot& account = g_accounts[slot];
            account.reg_srv = "sip.northwind-telecom.example:12999";
            account.reg_isp = Samples().provider;
            account.reg_disp_name = Samples().account_name;
            account.reg_user = "alexandra.montgomery";
            account.login = account.reg_user;
            account.reg_timeout = "3600";
            account.phone_type = slot == 1;
            account.is_enable = true;
            account.status = SkinText("uistr_acnt_online");
        }
        // The first is the default account, which the status line shows.
        g_accounts[0].is_default = true;
        g_defaultAccount = 0;
        OnStatusTick();
    }

    std::vector<std::string> AccountStatusTexts() const {
        std::vector<std::string> texts;
        for (const char* label : {"uistr_acnt_online", "uistr_acnt_offline", "uistr_acnt_404", "uistr_acnt_401",
                                  "uistr_acnt_timeout", "uistr_acnt_registering", "uistr_acnt_disabled"}) {
            texts.push_back(SkinText(label));
        }
        texts.push_back(FillSkinPattern(SkinText("uistr_acnt_retry_code"), "503"));
        return texts;
    }

    void Report(const std::string& panel, const uikit::LayoutFault& fault) {
        ADD_FAILURE() << GetParam().language << " " << panel << ": " << fault.control << " \"" << fault.text
                      << "\" " << fault.problem;
    }

    uikit::CControlUI& Root() const { return *g_paintManager->GetRoot(); }

    // The text of a control must show whole: no ellipsis may shorten it.
    void ExpectWhole(const std::string& panel, uikit::CControlUI& control) {
        const std::optional<uikit::TextFit> fit = control.MeasureTextFit(*g_paintManager);
        if (!fit) return;
        if (fit->needed.cx > fit->room.cx || fit->needed.cy > fit->room.cy) {
            Report(panel, {uikit::DescribeControl(control), fit->text,
                           "is shortened: needs " + std::to_string(fit->needed.cx) + "x" +
                               std::to_string(fit->needed.cy) + " in " + std::to_string(fit->room.cx) + "x" +
                               std::to_string(fit->room.cy)});
        }
    }

    // Each status text the phone writes into a control shows whole there.
    void ExpectStatusTextsWhole(const std::string& panel, const char* name, const std::vector<std::string>& texts) {
        uikit::CControlUI* control = Control(name);
        ASSERT_NE(control, nullptr) << name;
        const std::string before = control->GetText();
        for (const std::string& text : texts) {
            control->SetText(text);
            g_paintManager->UpdateLayout();
            ExpectWhole(panel, *control);
        }
        control->SetText(before);
    }

    // The heading row right before the list area: each heading begins where its cells begin,
    // and it ends, sort buttons included, before the next column.
    void ExpectHeadingsOverCells(const std::string& panel, const char* list_name, const char* area_name) {
        auto* list = dynamic_cast<uikit::CListUI*>(Control(list_name));
        uikit::CControlUI* area = Control(area_name);
        ASSERT_TRUE(list && area && list->GetCount() > 0) << panel << " " << list_name;
        auto* parent = dynamic_cast<uikit::CContainerUI*>(area->GetParent());
        const uikit::CControlUI* heading_row = parent->GetItemAt(parent->GetItemIndex(area) - 1);
        const auto* row = list->GetItemAt(0);
        const std::vector<uikit::CControlUI*> headings = ShownTextItems(*heading_row, false);
        const std::vector<uikit::CControlUI*> cells = ShownTextItems(*row->GetChildAt(0), true);
        ASSERT_LE(headings.size(), cells.size()) << panel << " " << list_name;
        for (size_t i = 0; i < headings.size(); ++i) {
            const uikit::UiRect heading = headings[i]->GetPos();
            const uikit::UiRect cell = cells[i]->GetPos();
            const int heading_end = i + 1 < headings.size() ? headings[i + 1]->GetPos().left : heading.right;
            EXPECT_EQ(heading.left, cell.left) << GetParam().language << " " << panel << ": heading \""
                                               << headings[i]->GetText() << "\" starts off its cells";
            EXPECT_LE(heading_end, i + 1 < headings.size() ? cells[i + 1]->GetPos().left : cell.right)
                << GetParam().language << " " << panel << ": heading \"" << headings[i]->GetText()
                << "\" runs past its column";
        }
    }

    void CheckPanel(const std::string& panel) {
        g_paintManager->UpdateLayout();
        for (const uikit::LayoutFault& fault : uikit::FindCutTexts(Root(), *g_paintManager)) Report(panel, fault);
        for (const uikit::LayoutFault& fault : uikit::FindMisplacedControls(Root())) Report(panel, fault);
        for (const uikit::LayoutFault& fault : uikit::FindStrayMarks(Root(), *g_paintManager)) Report(panel, fault);
        Photograph(panel);
    }

    void Open(const char* button) {
        Notify("click", button);
        RunFor(std::chrono::milliseconds(400));
    }

    void Photograph(const std::string& panel) {
        RunFor(std::chrono::milliseconds(300));
        const uikit::UiRect rect = window_->GetWindowRect();
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.left, rect.top,
                                                     rect.Width(), rect.Height());
        ASSERT_NE(shot, nullptr) << panel;
        const std::string path = folder_ + "/fit_" + GetParam().language + "_" + panel + ".png";
        EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) << path;
        g_object_unref(shot);
    }

    void CheckMainWindow() {
        const std::string caller = Samples().caller;
        SetControlText("stat_callin", FillSkinPattern(SkinText("uistr_call_callin"), caller));
        SetControlText("stat_callout", FillSkinPattern(SkinText("uistr_call_est"), "00:12:34"));
        SetControlText("stat_inter", SkinText("uistr_remote_ok"));
        CheckPanel("main");
        ExpectStatusTextsWhole("main", "account_status",
                               {SkinText("uistr_acnt_online"), SkinText("uistr_acnt_offline"),
                                SkinText("uistr_acnt_deskonline"), SkinText("uistr_acnt_deskoffline")});
        ExpectStatusTextsWhole("main", "soft-phone", {SkinText("uistr_soft_phone"), SkinText("uistr_desk_phone")});
        ExpectStatusTextsWhole("main", "stat_inter", {SkinText("uistr_remote_ok"), SkinText("uistr_local_ok")});
        std::vector<std::string> call_states;
        for (const char* label : {"uistr_call_process", "uistr_call_connected", "uistr_call_tring",
                                  "uistr_call_incoming", "uistr_call_tone", "uistr_call_ring",
                                  "uistr_call_connecting"}) {
            call_states.push_back(SkinText(label));
        }
        call_states.push_back(FillSkinPattern(SkinText("uistr_call_est"), "00:12:34"));
        ExpectStatusTextsWhole("main", "stat_callout", call_states);
        // A caller's name may end in the ellipsis; the words after a short number stay whole.
        ExpectStatusTextsWhole("main", "stat_callin",
                               {FillSkinPattern(SkinText("uistr_call_callin"), "2001"),
                                FillSkinPattern(SkinText("uistr_call_missing"), "2001"),
                                "2001 " + SkinText("uistr_call_str_ms")});
    }

    void ExpectOrdinaryEmailWhole() {
        auto* contacts = dynamic_cast<uikit::CListUI*>(Control("addr_list"));
        ASSERT_NE(contacts, nullptr);
        for (int i = 0; i < contacts->GetCount(); ++i) {
            uikit::CControlUI* row = contacts->GetItemAt(i);
            uikit::CControlUI* pure = FindChildControl(row, "la_email_pure");
            if (!pure || pure->GetText() != kOrdinaryEmail) continue;
            ExpectWhole("directory", *FindChildControl(row, "la_email"));
            return;
        }
        ADD_FAILURE() << "no row shows " << kOrdinaryEmail;
    }

    void CheckAccountStates(const std::string& panel, const char* list_name, void (*fill)()) {
        for (const std::string& status : AccountStatusTexts()) {
            for (AccountSlot& account : g_accounts) account.status = status;
            fill();
            g_paintManager->UpdateLayout();
            auto* list = dynamic_cast<uikit::CListUI*>(Control(list_name));
            ASSERT_TRUE(list && list->GetCount() > 0) << list_name;
            const std::vector<uikit::CControlUI*> cells = ShownTextItems(*list->GetItemAt(0)->GetChildAt(0), true);
            for (uikit::CControlUI* cell : cells) {
                if (cell->GetText() == status) ExpectWhole(panel, *cell);
            }
        }
    }

    std::string folder_;
    LongNamedSoundDevices devices_;
};

TEST_P(FitLookTest, EveryPanelShowsItsTextsWholeOrEllipsisedAndItsColumnsAligned) {
    PrepareRows();
    ASSERT_NE(Start(), nullptr);
    // The accounts are kept in memory only, after the phone loaded its (empty) stored ones, so
    // that nothing registers anywhere.
    for (int wait = 0; wait < 100 && !g_accountsLoaded; ++wait) RunFor(std::chrono::milliseconds(50));
    ASSERT_TRUE(g_accountsLoaded);
    FillAccounts();
    CheckMainWindow();

    Open("more_line");
    CheckPanel("more_lines");
    ExpectHeadingsOverCells("more_lines", "more_line_cfg_list", "more_line_cfg_list");
    CheckAccountStates("more_lines", "more_line_cfg_list", &FillLineAccountList);

    Open("history");
    CheckPanel("history");
    ExpectHeadingsOverCells("history", "his_list", "his_list");

    Open("directory");
    CheckPanel("directory");
    ExpectHeadingsOverCells("directory", "addr_list", "addr_list_box");
    ExpectOrdinaryEmailWhole();
    auto* contacts = dynamic_cast<uikit::CListUI*>(Control("addr_list"));
    ASSERT_TRUE(contacts && contacts->GetCount() > 0);
    g_paintManager->SendNotify(FindChildControl(contacts->GetItemAt(contacts->GetCount() - 1), "addr_edit"),
                               uikit::kNotifyClick);
    RunFor(std::chrono::milliseconds(300));
    CheckPanel("directory_form");

    Open("setting");
    CheckPanel("settings");
    ExpectHeadingsOverCells("settings", "acnt_list", "acnt_list");
    CheckAccountStates("settings", "acnt_list", &FillAccountList);
    FillAccountList();
    SelectListRow("acnt_list", 0);
    RunFor(std::chrono::milliseconds(300));
    CheckPanel("settings_account");

    Open("volume");
    CheckPanel("volume");
    ExpectStatusTextsWhole("volume", "hw_test", {SkinText("uistr_hw_tstart"), SkinText("uistr_hw_tstop")});

    Open("btn_help");
    CheckPanel("help");
}

INSTANTIATE_TEST_SUITE_P(Layouts, FitLookTest, ::testing::Values(Look{1, "en"}, Look{0, "zh"}),
                         [](const auto& look) { return std::string(look.param.language); });

}  // namespace
