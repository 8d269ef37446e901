// The About box: the program's name and version, the layout's rights notice, the maker.
#pragma once

#include <string>

namespace app {

class CMainDlgWnd;

constexpr const char* kProgramNameAndVersion = "KORVAN QLX K35 V3.0";

// The three lines, separated by CR LF, with the notice of the layout in use.
std::string AboutBoxText();
void ShowAboutBox(CMainDlgWnd& window);

}  // namespace app
