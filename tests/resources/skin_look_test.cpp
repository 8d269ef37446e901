// Shows the main window of each layout with every panel open, on a real (virtual) display, and
// keeps a screenshot of each for people to look at. Each panel is also checked for marks read
// with the wrong words: sort buttons away from their headings, options without their own words.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "resources/carried_files.h"
#include "uikit/dialog_builder.h"
#include "uikit/kit.h"
#include "uikit/layout_check.h"
#include "uikit/paint_manager.h"
#include "uikit/window.h"

namespace {

struct Panel {
    const char* name;       // the shot's name
    const char* container;  // null: no panel open
    int window_width;
};

constexpr int kWindowHeight = 478;
constexpr uikit::UINT kStepTimer = 1;
constexpr uikit::UINT kStepMs = 500;
constexpr int kBlankTicksAllowed = 6;
const char* const kContainers[] = {"right_help", "right_more_line", "right_his", "right_fav",
                                   "right_dir", "right_setting", "right_volume"};

std::vector<Panel> panels_of(bool english) {
    return {{"main", nullptr, 335},
            {"help", "right_help", english ? 785 : 735},
            {"more_lines", "right_more_line", 855},
            {"history", "right_his", 1014},
            {"directory", "right_dir", 855},
            {"settings", "right_setting", 1014},
            {"volume", "right_volume", 735}};
}

// Sample words in the status boxes, taken from the layout's own texts where it has them, so
// that each language fills the boxes as a call would.
void fill_status_boxes(uikit::CPaintManagerUI& pm) {
    const auto text_of = [&pm](const char* label) {
        uikit::CControlUI* control = pm.FindControl(label);
        return control ? control->GetText() : std::string();
    };
    const std::pair<const char*, std::string> samples[] = {
        {"isp", "KORVAN"},
        {"stat_disp", "Office 2001"},
        {"stat_ext", "2001@192.0.2.10"},
        {"soft-phone", text_of("uistr_soft_phone")},
        {"account_status", text_of("uistr_acnt_online")},
        {"stat_inter", text_of("uistr_remote_ok")},
        {"stat_callin", "2002 " + text_of("uistr_call_str_ci")},
        {"edit_dialnum", "013800138000"},
        {"stat_callout", text_of("uistr_call_connected")},
    };
    for (const auto& [name, text] : samples) {
        if (uikit::CControlUI* control = pm.FindControl(name)) {
            control->SetText(text);
            control->SetVisible(true);
        }
    }
    if (uikit::CControlUI* recording = pm.FindControl("rcd_stat")) recording->SetVisible(true);
}

class LookWindow : public uikit::CWindowWnd {
public:
    LookWindow(std::string layout, std::string language, std::string folder)
        : layout_(std::move(layout)),
          language_(std::move(language)),
          folder_(std::move(folder)),
          panels_(panels_of(language_ == "en")) {}

    bool built() const { return built_; }
    const std::vector<std::string>& shots() const { return shots_; }
    const std::vector<std::string>& blank_panels() const { return blank_panels_; }
    const std::vector<std::string>& stray_marks() const { return stray_marks_; }

protected:
    const char* GetWindowClassName() const override { return "SkinLook"; }

    uikit::LRESULT HandleMessage(uikit::UINT msg, uikit::WPARAM wParam, uikit::LPARAM lParam) override {
        if (msg == uikit::WM_CREATE) return build();
        if (msg == uikit::WM_TIMER && wParam == kStepTimer) {
            step();
            return 0;
        }
        uikit::LRESULT result = 0;
        if (pm_.MessageHandler(msg, wParam, lParam, result)) return result;
        return CWindowWnd::HandleMessage(msg, wParam, lParam);
    }

private:
    uikit::LRESULT build() {
        pm_.Init(this);
        uikit::CDialogBuilder builder;
        uikit::CControlUI* root = builder.Create(layout_, &pm_);
        if (!root) return -1;
        pm_.AttachDialog(root);
        built_ = true;
        fill_status_boxes(pm_);
        show_panel(panels_[0]);
        SetTimer(kStepTimer, kStepMs);
        return 0;
    }

    void show_panel(const Panel& panel) {
        for (const char* container : kContainers) {
            if (uikit::CControlUI* control = pm_.FindControl(container)) {
                control->SetVisible(panel.container && std::string_view(container) == panel.container);
            }
        }
        SetWindowPos(0, 0, panel.window_width, kWindowHeight, uikit::SWP_NOMOVE | uikit::SWP_NOZORDER);
    }

    // Each tick photographs the panel shown since the last one, then opens the next.
    // A busy machine may not have drawn the panel yet: a blank one gets a few more ticks.
    void step() {
        const Panel& panel = panels_[next_];
        const std::string path = folder_ + "/skin_" + language_ + "_" + panel.name + ".png";
        const Shot shot = take_screenshot(path, panel);
        if (shot == Shot::kBlank && ++blank_ticks_ < kBlankTicksAllowed) return;
        blank_ticks_ = 0;
        if (shot == Shot::kBlank) blank_panels_.push_back(panel.name);
        check_marks(panel);
        if (shot != Shot::kFailed) shots_.push_back(path);
        if (++next_ == panels_.size()) {
            KillTimer(kStepTimer);
            uikit::PostQuitMessage(0);
            return;
        }
        show_panel(panels_[next_]);
    }

    void check_marks(const Panel& panel) {
        for (const uikit::LayoutFault& fault : uikit::FindStrayMarks(*pm_.GetRoot(), pm_)) {
            stray_marks_.push_back(language_ + " " + panel.name + ": " + fault.control + " (\"" + fault.text +
                                   "\") " + fault.problem);
        }
    }

    enum class Shot { kTaken, kBlank, kFailed };

    Shot take_screenshot(const std::string& path, const Panel& panel) {
        const uikit::UiRect rect = GetWindowRect();
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.left,
                                                     rect.top, panel.window_width, kWindowHeight);
        if (!shot) return Shot::kFailed;
        const bool blank = panel.container && looks_blank(shot, 340, panel.window_width);
        const bool saved = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
        if (!saved) return Shot::kFailed;
        return blank ? Shot::kBlank : Shot::kTaken;
    }

    // A panel that drew nothing but a flat background shows very few colours.
    static bool looks_blank(GdkPixbuf* shot, int from_x, int to_x) {
        const int channels = gdk_pixbuf_get_n_channels(shot);
        const int stride = gdk_pixbuf_get_rowstride(shot);
        const guchar* pixels = gdk_pixbuf_get_pixels(shot);
        std::set<unsigned> colours;
        for (int y = 0; y < gdk_pixbuf_get_height(shot); y += 2) {
            for (int x = from_x; x < to_x; x += 2) {
                const guchar* p = pixels + y * stride + x * channels;
                colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
            }
        }
        return colours.size() < 20;
    }

    std::string layout_, language_, folder_;
    std::vector<Panel> panels_;
    uikit::CPaintManagerUI pm_;
    size_t next_ = 0;
    int blank_ticks_ = 0;
    bool built_ = false;
    std::vector<std::string> shots_;
    std::vector<std::string> blank_panels_;
    std::vector<std::string> stray_marks_;
};

TEST(SkinLook, EveryPanelOfBothLayoutsIsShownAndPhotographed) {
    const char* folder = std::getenv("KORVAN_SKIN_SHOTS");
    if (!folder || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display and a shots folder";
    ASSERT_TRUE(uikit::InitUiKit(uikit::BackendKind::kGtk));
    const auto package = resources::skin_package();
    ASSERT_TRUE(uikit::CPaintManagerUI::SetResourceZipData(
        std::string_view(reinterpret_cast<const char*>(package.data()), package.size())));

    for (const auto& [layout, language] : {std::pair{"duilib_en.xml", "en"}, std::pair{"duilib.xml", "zh"}}) {
        LookWindow window(layout, language, folder);
        window.Create(nullptr, "KORVAN QLX K35", uikit::WS_POPUP | uikit::WS_VISIBLE, 0, 0, 0, 335,
                      kWindowHeight);
        ASSERT_TRUE(window.built()) << layout;
        uikit::RunMessageLoop();
        EXPECT_EQ(window.shots().size(), panels_of(true).size()) << layout;
        EXPECT_TRUE(window.blank_panels().empty()) << layout << ": " << window.blank_panels().front();
        for (const std::string& fault : window.stray_marks()) ADD_FAILURE() << fault;
        window.DestroyWindow();
    }
    uikit::ShutdownUiKit();
}

}  // namespace
