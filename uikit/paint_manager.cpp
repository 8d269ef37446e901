#include "uikit/paint_manager.h"

#include <fstream>
#include <sstream>

#include "uikit/backend.h"
#include "uikit/canvas.h"
#include "uikit/kit.h"
#include "uikit/package.h"
#include "uikit/window.h"

namespace uikit {
namespace {

struct ResourceSource {
    std::string folder;
    std::unique_ptr<ResourcePackage> package;
};

ResourceSource& Resources() {
    static ResourceSource source;
    return source;
}

// A resource name may not leave the resource folder.
bool IsSafeResourceName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

CControlUI* FindByName(CControlUI* control, std::string_view name) {
    if (!control) return nullptr;
    if (control->GetName() == name) return control;
    for (int i = 0; i < control->GetChildCount(); ++i) {
        if (CControlUI* found = FindByName(control->GetChildAt(i), name)) return found;
    }
    return nullptr;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() = default;

CPaintManagerUI::~CPaintManagerUI() {
    destroying_ = true;
    root_.reset();
}

void CPaintManagerUI::SetResourcePath(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    Resources().folder = std::move(folder);
}

const std::string& CPaintManagerUI::GetResourcePath() { return Resources().folder; }

bool CPaintManagerUI::SetResourceZip(const std::string& file_name) {
    std::string path = Resources().folder.empty() ? file_name : Resources().folder + "/" + file_name;
    Resources().package = ResourcePackage::OpenFile(path);
    return Resources().package != nullptr;
}

bool CPaintManagerUI::SetResourceZipData(std::string_view bytes) {
    Resources().package = ResourcePackage::OpenMemory(bytes);
    return Resources().package != nullptr;
}

void CPaintManagerUI::ClearResourceZip() { Resources().package.reset(); }

std::optional<std::string> CPaintManagerUI::LoadResource(std::string_view name) {
    if (Resources().package) return Resources().package->Read(name);
    if (!IsSafeResourceName(name)) return std::nullopt;
    std::string path = Resources().folder.empty() ? std::string(name)
                                                  : Resources().folder + "/" + std::string(name);
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream data;
    data << file.rdbuf();
    return data.str();
}

void CPaintManagerUI::Init(CWindowWnd* window) { window_ = window; }

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
    focus_ = hover_ = pressed_ = nullptr;
    root_.reset(root);
    names_.clear();
    if (!root_) return false;
    root_->SetManager(this, nullptr);
    window_init_sent_ = false;
    NeedUpdate();
    return true;
}

CControlUI* CPaintManagerUI::FindControl(std::string_view name) const {
    auto known = names_.find(name);
    if (known != names_.end()) return known->second;
    CControlUI* found = FindByName(root_.get(), name);
    names_.emplace(std::string(name), found);
    return found;
}

CControlUI* CPaintManagerUI::FindControl(UiPoint point) {
    if (!root_) return nullptr;
    if (update_needed_) UpdateLayout();
    return root_->FindControlAt(point);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, std::string_view name) {
    if (!parent) return nullptr;
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        if (CControlUI* found = FindByName(parent->GetChildAt(i), name)) return found;
    }
    return nullptr;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    for (INotifyUI* n : notifiers_) {
        if (n == notifier) return false;
    }
    notifiers_.push_back(notifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
    for (auto it = notifiers_.begin(); it != notifiers_.end(); ++it) {
        if (*it == notifier) {
            notifiers_.erase(it);
            return true;
        }
    }
    return false;
}

void CPaintManagerUI::SendNotify(CControlUI* control, std::string_view type, WPARAM wParam,
                                 LPARAM lParam) {
    TNotifyUI msg;
    msg.sType.assign(type);
    msg.pSender = control;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg);
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg) {
    msg.dwTimestamp = Now();
    msg.ptMouse = last_mouse_;
    // A receiver may remove itself or others while it runs.
    std::vector<INotifyUI*> receivers = notifiers_;
    for (INotifyUI* receiver : receivers) {
        bool still_registered = false;
        for (INotifyUI* n : notifiers_) still_registered = still_registered || n == receiver;
        if (still_registered) receiver->Notify(msg);
    }
}

void CPaintManagerUI::SetFocus(CControlUI* control) {
    if (control == focus_) return;
    if (control && (control->GetManager() != this || !control->IsVisible() ||
                    !control->IsEnabled())) {
        return;
    }
    CControlUI* old = focus_;
    focus_ = nullptr;
    if (old) {
        SendEvent(old, UiEventType::kKillFocus, last_mouse_);
        SendNotify(old, kNotifyKillFocus);
    }
    if (control) {
        focus_ = control;
        SendEvent(control, UiEventType::kSetFocus, last_mouse_);
        SendNotify(control, kNotifySetFocus);
    }
}

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT timer_id, UINT elapse_ms) {
    if (!window_ || !control) return false;
    UINT window_id = 0;
    for (const auto& [id, timer] : timers_) {
        if (timer.control == control && timer.id == timer_id) window_id = id;
    }
    if (window_id == 0) {
        window_id = next_timer_id_++;
        timers_[window_id] = {control, timer_id};
    }
    return window_->SetTimer(window_id, elapse_ms);
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT timer_id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.control == control && it->second.id == timer_id) {
            if (window_ && !destroying_) window_->KillTimer(it->first);
            timers_.erase(it);
            return true;
        }
    }
    return false;
}

void CPaintManagerUI::ForgetName(std::string_view name) {
    auto known = names_.find(name);
    if (known != names_.end()) names_.erase(known);
}

void CPaintManagerUI::ReapObjects(CControlUI* control) {
    ForgetName(control->GetName());
    if (focus_ == control) focus_ = nullptr;
    if (hover_ == control) hover_ = nullptr;
    if (pressed_ == control) pressed_ = nullptr;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->second.control == control) {
            if (window_ && !destroying_) window_->KillTimer(it->first);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

void CPaintManagerUI::NeedUpdate() {
    update_needed_ = true;
    if (window_) window_->Invalidate(window_->GetClientRect());
}

void CPaintManagerUI::Invalidate(const UiRect& rect) {
    if (!window_) return;
    // Rows of a long list far out of view move at each layout pass; none of them shows.
    const UiSize client = GetClientSize();
    if (rect.Intersect({0, 0, client.cx, client.cy}).IsEmpty()) return;
    window_->Invalidate(rect);
}

UiSize CPaintManagerUI::GetClientSize() const {
    if (window_ && window_->GetHWND()) {
        UiRect client = window_->GetClientRect();
        return {client.Width(), client.Height()};
    }
    return init_size_;
}

void CPaintManagerUI::UpdateLayout() {
    if (!root_) return;
    UiSize size = GetClientSize();
    root_->SetPos({0, 0, size.cx, size.cy});
    update_needed_ = false;
    if (!window_init_sent_) {
        window_init_sent_ = true;
        SendNotify(root_.get(), kNotifyWindowInit);
    }
}

void CPaintManagerUI::Paint(UiCanvas& canvas, const UiRect& dirty) {
    if (!root_) return;
    if (update_needed_) UpdateLayout();
    root_->DoPaint(canvas, dirty);
}

int CPaintManagerUI::AddFont(const FontSpec& font) {
    fonts_.push_back(font);
    return static_cast<int>(fonts_.size()) - 1;
}

const FontSpec& CPaintManagerUI::GetFont(int index) const {
    if (index >= 0 && index < static_cast<int>(fonts_.size())) return fonts_[index];
    return default_font_;
}

std::shared_ptr<ImageData> CPaintManagerUI::GetImage(const std::string& file,
                                                     std::optional<UiColor> mask) {
    std::string key = file;
    if (mask) key += "|" + std::to_string(*mask);
    auto found = images_.find(key);
    if (found != images_.end()) return found->second;
    std::shared_ptr<ImageData> image;
    if (auto bytes = LoadResource(file)) image = DecodeImage(*bytes, mask);
    images_.emplace(std::move(key), image);
    return image;
}

void CPaintManagerUI::AddDefaultAttributeList(std::string element_name, std::string attributes) {
    default_attributes_[std::move(element_name)] = std::move(attributes);
}

std::string_view CPaintManagerUI::GetDefaultAttributeList(std::string_view element_name) const {
    auto found = default_attributes_.find(element_name);
    if (found == default_attributes_.end()) return {};
    return found->second;
}

std::uint64_t CPaintManagerUI::Now() const { return UiNowMs(); }

void CPaintManagerUI::SendEvent(CControlUI* control, UiEventType type, UiPoint point,
                                WPARAM wParam, int key) {
    TEventUI event;
    event.Type = type;
    event.pSender = control;
    event.dwTimestamp = Now();
    event.ptMouse = point;
    event.wParam = wParam;
    event.chKey = key;
    control->Event(event);
}

void CPaintManagerUI::OnMouseMove(UiPoint point) {
    last_mouse_ = point;
    CControlUI* target = FindControl(point);
    if (target != hover_) {
        CControlUI* old = hover_;
        hover_ = target;
        if (old) SendEvent(old, UiEventType::kMouseLeave, point);
        if (hover_) SendEvent(hover_, UiEventType::kMouseEnter, point);
        if (window_ && window_->GetNative()) {
            window_->GetNative()->SetToolTip(hover_ ? hover_->GetToolTip() : std::string());
        }
    }
    CControlUI* receiver = pressed_ ? pressed_ : hover_;
    if (receiver) SendEvent(receiver, UiEventType::kMouseMove, point);
}

void CPaintManagerUI::OnButtonDown(UiPoint point, bool double_click) {
    last_mouse_ = point;
    CControlUI* target = FindControl(point);
    if (!target || !target->IsEnabled()) return;
    pressed_ = target;
    // A press gives the focus first; the receivers of "setfocus" may change the tree.
    target->SetFocus();
    if (pressed_ != target) return;
    SendEvent(target, double_click ? UiEventType::kDblClick : UiEventType::kButtonDown, point);
}

void CPaintManagerUI::OnButtonUp(UiPoint point) {
    last_mouse_ = point;
    CControlUI* target = pressed_;
    pressed_ = nullptr;
    if (target) SendEvent(target, UiEventType::kButtonUp, point);
}

bool CPaintManagerUI::OnWheel(UiPoint point, int delta) {
    CControlUI* target = FindControl(point);
    if (!target) return false;
    SendEvent(target, UiEventType::kScrollWheel, point,
              static_cast<WPARAM>(static_cast<LPARAM>(delta)));
    return true;
}

bool CPaintManagerUI::OnKeyDown(int key) {
    if (!focus_) return false;
    SendEvent(focus_, UiEventType::kKeyDown, last_mouse_, 0, key);
    return true;
}

bool CPaintManagerUI::OnChar(int code_point) {
    if (!focus_) return false;
    SendEvent(focus_, UiEventType::kChar, last_mouse_, 0, code_point);
    return true;
}

bool CPaintManagerUI::OnControlTimer(UINT window_timer_id) {
    auto found = timers_.find(window_timer_id);
    if (found == timers_.end()) return false;
    SendEvent(found->second.control, UiEventType::kTimer, last_mouse_, found->second.id);
    return true;
}

bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    UiPoint point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
        case WM_PAINT: {
            if (wParam == 0) return false;
            UiCanvas canvas(reinterpret_cast<cairo_t*>(wParam), *this);
            UiSize size = GetClientSize();
            // Only what was invalidated: a changed label repaints the label, not the window.
            Paint(canvas, canvas.ClipBounds().Intersect({0, 0, size.cx, size.cy}));
            return true;
        }
        case WM_SIZE:
            NeedUpdate();
            return false;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            if (info && (min_info_.cx > 0 || min_info_.cy > 0)) {
                info->ptMinTrackSize = {min_info_.cx, min_info_.cy};
            }
            if (info && (max_info_.cx > 0 || max_info_.cy > 0)) {
                info->ptMaxTrackSize = {max_info_.cx, max_info_.cy};
            }
            return false;
        }
        case WM_MOUSEMOVE:
            OnMouseMove(point);
            return false;
        case WM_MOUSELEAVE:
            if (hover_) {
                CControlUI* old = hover_;
                hover_ = nullptr;
                SendEvent(old, UiEventType::kMouseLeave, last_mouse_);
            }
            return false;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            OnButtonDown(point, msg == WM_LBUTTONDBLCLK);
            return false;
        case WM_LBUTTONUP:
            OnButtonUp(point);
            return false;
        case WM_MOUSEWHEEL: {
            UiPoint client = window_ ? window_->ScreenToClient(point) : point;
            return OnWheel(client, GET_WHEEL_DELTA_WPARAM(wParam));
        }
        case WM_KEYDOWN:
            OnKeyDown(static_cast<int>(wParam));
            return false;
        case WM_CHAR:
            return OnChar(static_cast<int>(wParam));
        case WM_TIMER:
            return OnControlTimer(static_cast<UINT>(wParam));
        default:
            return false;
    }
}

}  // namespace uikit
