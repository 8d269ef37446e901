// Start-up of the kit and the calls that go through the active backend.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "uikit/backend.h"
#include "uikit/messages.h"

namespace uikit {

enum class BackendKind {
    kGtk,       // a real window on the display
    kHeadless,  // no display: for tests
};

// Chooses the backend for the rest of the process. False when it cannot start (no display for
// kGtk); the kit then has no backend. Call on the thread that will be the GUI thread.
// It lives in the library `uikit_backends`, which tests link; the program links the GTK
// backend alone and installs it itself.
bool InitUiKit(BackendKind kind);
// Installs a backend made elsewhere (tests with a backend of their own).
void InstallBackend(std::unique_ptr<Backend> backend);
// Removes the backend; windows must be gone by then.
void ShutdownUiKit();
Backend* ActiveBackend();

// Queues work for the GUI thread; callable from any thread. Work runs in the order posted,
// never nested inside other queued work.
void PostToUiThread(std::function<void()> work);
// Queues work for a later turn of the GUI thread's loop, behind the input and frames waiting by
// then: a long task done in steps lets the window answer between them.
void PostAfterInput(std::function<void()> work);
// Runs the queued work now (the GUI thread's pump), then the work queued for a later turn before
// this call; returns how many items ran.
std::size_t RunPostedWork();

int RunMessageLoop();
void PostQuitMessage(int exit_code);
// See Backend::WatchEndSignals.
void WatchEndSignals(std::function<void()> on_end);

int UiMessageBox(CWindowWnd* owner, const std::string& text, const std::string& caption,
                 UINT type);
// Shows the menu at a screen point; a chosen item is posted to `owner` as WM_COMMAND with its
// id. Returns the chosen id, 0 for none.
UINT UiTrackPopupMenu(CWindowWnd* owner, const PopupMenu& menu, UiPoint at);
std::unique_ptr<TrayIcon> UiCreateTrayIcon(const TrayIconParams& params);
std::optional<std::string> UiBrowseForFolder(CWindowWnd* owner, const std::string& title,
                                             const std::string& start_folder);
bool UiOpenUri(const std::string& uri);
UiPoint GetCursorPos();
UiSize GetScreenSize();
UiRect GetWorkArea();
// Negative while the key is down, as the desktop's key-state query answers.
short GetKeyState(int vk);
std::uint64_t UiNowMs();

}  // namespace uikit
