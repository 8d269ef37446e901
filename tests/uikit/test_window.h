// A window built from a layout text on the headless backend, logging every notification.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "uikit/headless/headless_backend.h"
#include "uikit/uikit.h"

namespace uikit::testing {

class TestWindow : public CWindowWnd, public INotifyUI {
public:
    explicit TestWindow(std::string layout) : layout_(std::move(layout)) {}

    // Creates the window at (0, 0) with the given client size; false when the layout failed.
    bool Open(int width, int height) {
        return Create(nullptr, "test", WS_POPUP, 0, 0, 0, width, height) != nullptr;
    }

    CPaintManagerUI pm;
    std::vector<std::pair<std::string, std::string>> log;  // (type, sender name)
    std::function<void(TNotifyUI&)> on_notify;

    template <class T = CControlUI>
    T* Find(const std::string& name) {
        return dynamic_cast<T*>(pm.FindControl(name));
    }

    // Clicks the middle of a control through the window's messages, as the user would.
    void Click(const std::string& name) {
        pm.UpdateLayout();
        CControlUI* control = pm.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        const UiRect& r = control->GetPos();
        headless::Active()->Click(*this, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }

    void Notify(TNotifyUI& msg) override {
        log.emplace_back(msg.sType, msg.pSender ? msg.pSender->GetName() : std::string());
        if (on_notify) on_notify(msg);
    }

    // The log without the focus noise, as "type:name" lines.
    std::vector<std::string> Events(bool with_focus = false) const {
        std::vector<std::string> events;
        for (const auto& [type, name] : log) {
            if (!with_focus && (type == "setfocus" || type == "killfocus")) continue;
            if (type == "windowinit") continue;
            events.push_back(type + ":" + name);
        }
        return events;
    }

protected:
    const char* GetWindowClassName() const override { return "TestWindow"; }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_CREATE) {
            pm.Init(this);
            CDialogBuilder builder;
            CControlUI* root = builder.CreateFromText(layout_, &pm);
            if (!root) return -1;
            pm.AttachDialog(root);
            pm.AddNotifier(this);
            return 0;
        }
        LRESULT result = 0;
        if (pm.MessageHandler(msg, wParam, lParam, result)) return result;
        return CWindowWnd::HandleMessage(msg, wParam, lParam);
    }

private:
    std::string layout_;
};

// Installs a fresh headless backend for each test.
class HeadlessTest : public ::testing::Test {
public:
    void SetUp() override { InitUiKit(BackendKind::kHeadless); }
    void TearDown() override { ShutdownUiKit(); }
    headless::HeadlessBackend& Backend() { return *headless::Active(); }
};

}  // namespace uikit::testing
