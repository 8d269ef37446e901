// The two folders the phone works with: where its data lives and where its program lives.
#pragma once

#include <string>

namespace platform {

// $XDG_DATA_HOME/korvan-qlx, or ~/.local/share/korvan-qlx when XDG_DATA_HOME is unset or not
// absolute. The folder (and any missing parent) is created; the folder itself with mode 0700.
// Returns the folder, also when it could not be created (writing into it then fails later).
std::string FindAppDataDir();

// Folder of /proc/self/exe with a trailing "/"; "./" when it cannot be read.
std::string FindModuleDir();

// "<folder>/<name>".
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace platform
