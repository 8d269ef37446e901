#include "app/shell/about_box.h"

#include "app/shell/main_window.h"
#include "app/screen.h"
#include "platform/shell.h"

namespace app {

namespace {

constexpr const char* kMakerNotice = "Made by KORVAN.";

}  // namespace

std::string AboutBoxText() {
    return std::string(kProgramNameAndVersion) + "\r\n" + SkinText("uistr_about_msg") + "\r\n" +
           kMakerNotice;
}

void ShowAboutBox(CMainDlgWnd& window) {
    platform::MessageBox(&window, AboutBoxText(), "", uikit::MB_OK | uikit::MB_ICONINFORMATION);
}

}  // namespace app
