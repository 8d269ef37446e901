#include "app/calling/call_screen.h"

#include "app/phone_tables.h"

namespace app {

namespace {

class NoScreen final : public CallScreen {
public:
    bool HasControl(std::string_view) const override { return false; }
    std::string Text(std::string_view) const override { return {}; }
    void SetText(std::string_view, const std::string&) override {}
    void Show(std::string_view, bool) override {}
    void SetFocus(std::string_view) override {}
    void SetProgress(std::string_view, int) override {}
    void SelectOption(std::string_view) override {}
    void SetOptionImages(std::string_view, const std::string&, const std::string&) override {}
    void SetTimer(unsigned, unsigned) override {}
    void KillTimer(unsigned) override {}
    void ShowWindowNormal() override {}
};

NoScreen g_noScreen;

}  // namespace

CallScreen& Screen() { return g_services.screen ? *g_services.screen : g_noScreen; }

}  // namespace app
