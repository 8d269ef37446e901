/*
 * Holds the single installed backend and a process-wide queue of posted work, and forwards the
 * kit's free functions to that backend. When no backend is installed, each function falls back to
 * a fixed answer. Any thread may post: both posting calls take the queue's mutex, append the work,
 * then wake the backend. RunPostedWork is what drains the queue. It runs the ordinary queue first
 * and then the after-input work that was waiting when it began.
 */
#include "uikit/kit.h"

#include <chrono>
#include <deque>
#include <mutex>

#include "uikit/window.h"

namespace uikit {
namespace {

// InstallBackend assigns here, which destroys any backend that was installed before.
std::unique_ptr<Backend>& Installed() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

struct WorkQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> items;
    std::deque<std::function<void()>> next_turn;  // work that waits behind input and frames
    bool running = false;  // work never runs nested inside other work
};

WorkQueue& Queue() {
    static WorkQueue queue;
    return queue;
}

}  // namespace

void InstallBackend(std::unique_ptr<Backend> backend) { Installed() = std::move(backend); }

// Work that was posted but never run is dropped, not run.
void ShutdownUiKit() {
    Installed().reset();
    std::lock_guard<std::mutex> lock(Queue().mutex);
    Queue().items.clear();
    Queue().next_turn.clear();
}

Backend* ActiveBackend() { return Installed().get(); }

void PostToUiThread(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(Queue().mutex);
        Queue().items.push_back(std::move(work));
    }
    // WakeUp is called after the lock is released, so the backend can take the queue's mutex from
    // within it.
    if (Backend* backend = ActiveBackend()) backend->WakeUp();
}

void PostAfterInput(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(Queue().mutex);
        Queue().next_turn.push_back(std::move(work));
    }
    if (Backend* backend = ActiveBackend()) backend->WakeUp();
}

std::size_t RunPostedWork() {
    WorkQueue& queue = Queue();
    std::deque<std::function<void()>> this_turn;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        // A call made from inside running work returns 0 at once and runs nothing.
        if (queue.running) return 0;
        queue.running = true;
        // Only after-input work already queued at this point runs in this call; anything posted
        // with PostAfterInput during the run waits for the next call.
        this_turn.swap(queue.next_turn);
    }
    std::size_t ran = 0;
    while (true) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            // items is checked again under the lock after each item, so work posted during the run
            // still runs in this same call. The lock is released before work() runs, so that work
            // may post more.
            if (queue.items.empty()) break;
            work = std::move(queue.items.front());
            queue.items.pop_front();
        }
        work();
        ++ran;
    }
    for (std::function<void()>& work : this_turn) {
        work();
        ++ran;
    }
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.running = false;
    return ran;
}

int RunMessageLoop() { return ActiveBackend() ? ActiveBackend()->RunMessageLoop() : 0; }

void PostQuitMessage(int exit_code) {
    if (ActiveBackend()) ActiveBackend()->PostQuitMessage(exit_code);
}

void WatchEndSignals(std::function<void()> on_end) {
    if (ActiveBackend()) ActiveBackend()->WatchEndSignals(std::move(on_end));
}

int UiMessageBox(CWindowWnd* owner, const std::string& text, const std::string& caption,
                 UINT type) {
    // With no backend, nothing is shown: MB_YESNO is answered IDNO, and every other type is
    // answered IDCANCEL.
    if (!ActiveBackend()) return (type & MB_BUTTON_MASK) == MB_YESNO ? IDNO : IDCANCEL;
    return ActiveBackend()->MessageBox(owner, text, caption, type);
}

UINT UiTrackPopupMenu(CWindowWnd* owner, const PopupMenu& menu, UiPoint at) {
    if (!ActiveBackend()) return 0;
    UINT chosen = ActiveBackend()->TrackPopupMenu(owner, menu, at);
    // A chosen id is also posted to the owner as WM_COMMAND with the id as wParam. A dismissed
    // menu returns 0 and posts nothing.
    if (chosen != 0 && owner) owner->PostMessage(WM_COMMAND, chosen, 0);
    return chosen;
}

std::unique_ptr<TrayIcon> UiCreateTrayIcon(const TrayIconParams& params) {
    return ActiveBackend() ? ActiveBackend()->CreateTrayIcon(params) : nullptr;
}

std::optional<std::string> UiBrowseForFolder(CWindowWnd* owner, const std::string& title,
                                             const std::string& start_folder) {
    if (!ActiveBackend()) return std::nullopt;
    return ActiveBackend()->BrowseForFolder(owner, title, start_folder);
}

bool UiOpenUri(const std::string& uri) {
    return ActiveBackend() && ActiveBackend()->OpenUri(uri);
}

UiPoint GetCursorPos() { return ActiveBackend() ? ActiveBackend()->GetCursorPos() : UiPoint{}; }

UiSize GetScreenSize() { return ActiveBackend() ? ActiveBackend()->GetScreenSize() : UiSize{}; }

UiRect GetWorkArea() { return ActiveBackend() ? ActiveBackend()->GetWorkArea() : UiRect{}; }

short GetKeyState(int vk) {
    // Only the high bit 0x8000 is ever set, as for a key that is held down; no toggle bit is
    // reported.
    return ActiveBackend() && ActiveBackend()->IsKeyDown(vk) ? static_cast<short>(0x8000) : 0;
}

std::uint64_t UiNowMs() {
    if (ActiveBackend()) return ActiveBackend()->NowMs();
    // With no backend, this is milliseconds since the steady clock's epoch. It never goes
    // backwards, but it is not wall-clock time.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace uikit
