// Menu texts of the skin mark their access key the Windows way ("About(&A)", "&&" for a plain
// ampersand); GTK marks it with an underscore.
#pragma once

#include <string>

namespace uikit::gtk {

std::string MnemonicLabel(const std::string& text);

}  // namespace uikit::gtk
