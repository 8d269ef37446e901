#include "app/calling/call_screen.h"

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
CallScreen* g_screen = &g_noScreen;

}  // namespace

CallScreen& Screen() { return *g_screen; }

void SetCallScreen(CallScreen* screen) { g_screen = screen ? screen : &g_noScreen; }
