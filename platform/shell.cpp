/*
 * Forwards each desktop service unchanged to the matching uikit call, so whether the real desktop
 * or a test script answers is decided entirely inside the kit. None of these functions keeps state
 * or checks its arguments.
 */
#include "platform/shell.h"

#include "uikit/kit.h"

namespace platform {

int MessageBox(uikit::HWND owner, const std::string& text, const std::string& caption,
               uikit::UINT type) {
    return uikit::UiMessageBox(owner, text, caption, type);
}

uikit::UINT TrackPopupMenu(uikit::HWND owner, const uikit::PopupMenu& menu, uikit::UiPoint at) {
    return uikit::UiTrackPopupMenu(owner, menu, at);
}

std::unique_ptr<uikit::TrayIcon> CreateTrayIcon(const uikit::TrayIconParams& params) {
    return uikit::UiCreateTrayIcon(params);
}

std::optional<std::string> BrowseForFolder(uikit::HWND owner, const std::string& title,
                                           const std::string& start_folder) {
    return uikit::UiBrowseForFolder(owner, title, start_folder);
}

bool OpenUri(const std::string& uri) { return uikit::UiOpenUri(uri); }

}  // namespace platform
