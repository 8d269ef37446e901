// The history and directory panels of the real phone on a (virtual) display, filled with a few
// calls and contacts, in both languages; a screenshot of each is kept for people to look at.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/shell/main_window.h"
#include "tests/app/phone_fixture.h"
#include "uikit/kit.h"

namespace {

constexpr guint kStepMs = 700;
// A panel that drew nothing but its background shows fewer colours than this.
constexpr size_t kDrawnColours = 20;
constexpr int kWaitsAllowed = 5;

struct Look {
    int lang;
    const char* language;
};

class PanelsLookTest : public PhoneTest, public ::testing::WithParamInterface<Look> {
public:
    // One tick: photographs what the last tick opened, then opens the next panel.
    static gboolean Step(gpointer data) {
        auto* test = static_cast<PanelsLookTest*>(data);
        switch (test->step_) {
            case 0:
                test->Notify("click", "history");
                break;
            case 1:
                if (!test->PhotographWhenDrawn("history")) return G_SOURCE_CONTINUE;
                test->Notify("click", "directory");
                break;
            default:
                if (!test->PhotographWhenDrawn("directory")) return G_SOURCE_CONTINUE;
                uikit::PostQuitMessage(0);
                return G_SOURCE_REMOVE;
        }
        ++test->step_;
        return G_SOURCE_CONTINUE;
    }

protected:
    void SetUp() override {
        PhoneTest::SetUp();
        folder_ = StartLookKit();
        if (folder_.empty()) GTEST_SKIP() << "needs a display and a shots folder";
    }

    // Fills the database with calls and contacts in the layout's language.
    void PrepareRows() {
        const bool english = GetParam().lang != 0;
        const std::string name = english ? "O''Brien" : "王小明";  // quoted for the statement
        RunSql(PrepareDatabaseOnFreePorts(),
               "update system set lang = " + std::to_string(GetParam().lang) + ";"
               "insert into addr(name, phone, type, email) values('" + name + "', '2001', 1, 'obrien@example.org');"
               "insert into addr(name, phone, type, email) values('" + std::string(english ? "Front desk" : "前台") +
                   "', '013800138000', 2, '');"
               "insert into history(type, answered, number, time, length, display_name) values"
               "(1, 1, '2001', '2026-03-01 09:00:00', '65', ''),"
               "(1, 2, '*9013800138000', '2026-03-01 09:10:00', '0', ''),"
               "(2, 2, '6006', '2026-03-01 09:50:00', '0', '" + std::string(english ? "Bob" : "李雷") + "'),"
               "(2, 0, '5005', '2026-03-01 10:05:00', '0', '00000'),"
               "(1, 0, '#21', '2026-03-01 10:20:00', '0', '');");
    }

    // Keeps a screenshot of the window and counts the colours of its panel's part, which a
    // panel that drew nothing but its background keeps few of.
    void Photograph(const char* panel) {
        const uikit::UiRect rect = window_->GetWindowRect();
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.left, rect.top,
                                                     rect.Width(), rect.Height());
        if (!shot) return;
        const int channels = gdk_pixbuf_get_n_channels(shot);
        const int stride = gdk_pixbuf_get_rowstride(shot);
        const guchar* pixels = gdk_pixbuf_get_pixels(shot);
        std::set<unsigned> colours;
        for (int y = 0; y < gdk_pixbuf_get_height(shot); y += 2) {
            for (int x = 340; x < gdk_pixbuf_get_width(shot); x += 2) {
                const guchar* p = pixels + y * stride + x * channels;
                colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
            }
        }
        panel_colours_[panel] = colours.size();
        const std::string path = folder_ + "/panels_" + GetParam().language + "_" + panel + ".png";
        if (gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) shots_.insert(panel);
        g_object_unref(shot);
    }

    // A busy machine may not have drawn the panel yet: it gets a few more ticks before its
    // photograph counts.
    bool PhotographWhenDrawn(const char* panel) {
        Photograph(panel);
        if (panel_colours_[panel] < kDrawnColours && ++waits_ < kWaitsAllowed) return false;
        waits_ = 0;
        return true;
    }

    std::string folder_;
    int step_ = 0;
    int waits_ = 0;
    std::set<std::string> shots_;
    std::map<std::string, size_t> panel_colours_;
};

TEST_P(PanelsLookTest, BothPanelsAreShownFilledAndPhotographed) {
    PrepareRows();
    ASSERT_NE(Start(), nullptr);
    g_timeout_add(kStepMs, &PanelsLookTest::Step, this);
    uikit::RunMessageLoop();
    EXPECT_EQ(shots_, (std::set<std::string>{"history", "directory"}));
    for (const auto& [panel, colours] : panel_colours_) EXPECT_GE(colours, kDrawnColours) << panel;
}

INSTANTIATE_TEST_SUITE_P(Layouts, PanelsLookTest,
                         ::testing::Values(Look{1, "en"}, Look{0, "zh"}),
                         [](const auto& look) { return std::string(look.param.language); });

}  // namespace
