// A folder shown to the user in the desktop's file browser.
#pragma once

#include <string>

namespace platform {

// The folder as an absolute path (a relative one is taken from the working folder), so that
// whatever the text holds it is opened as a folder and never as a web address. "" stays "".
std::string AbsoluteFolder(const std::string& folder);
// False when the folder is empty or the desktop could not open it.
bool OpenFolder(const std::string& folder);

}  // namespace platform
