// The desktop services the phone asks for: message boxes, pop-up menus, the tray icon, the
// folder chooser and opening an address with the desktop's handler. Each goes through the
// kit's active backend, so tests answer them from a script.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "uikit/backend.h"
#include "uikit/window.h"

namespace platform {

// type: MB_ buttons and icon; owner nullptr for none. Returns IDOK, IDCANCEL, IDYES or IDNO.
int MessageBox(uikit::HWND owner, const std::string& text, const std::string& caption,
               uikit::UINT type);
// The chosen item's id (also posted to owner as WM_COMMAND), 0 when none.
uikit::UINT TrackPopupMenu(uikit::HWND owner, const uikit::PopupMenu& menu, uikit::UiPoint at);
std::unique_ptr<uikit::TrayIcon> CreateTrayIcon(const uikit::TrayIconParams& params);
std::optional<std::string> BrowseForFolder(uikit::HWND owner, const std::string& title,
                                           const std::string& start_folder);
// A web address, "mailto:" link or folder opened by the desktop (never through a shell).
bool OpenUri(const std::string& uri);

}  // namespace platform
