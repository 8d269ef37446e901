/*
 * Implements the one-line edit box on top of the label. Text arrives in one of two ways: key
 * events, turned by TypeText and Backspace into edits of the UTF-8 string one whole character at a
 * time; or, while the control is focused and its window has a native window, a native text entry
 * started by StartNativeEntry, whose change callback hands the text back through SetText.
 * text_from_entry_ marks that hand-back so that SetText does not restart the entry the text came
 * from. Painting draws the text, or one star per character in password mode, on a single centred
 * line that ends in an ellipsis when it does not fit.
 */
#include "uikit/edit.h"

#include "uikit/attributes.h"
#include "uikit/backend.h"
#include "uikit/canvas.h"
#include "uikit/messages.h"
#include "uikit/paint_manager.h"
#include "uikit/utf8.h"
#include "uikit/window.h"

namespace uikit {
namespace {

// Bytes of the form 10xxxxxx continue a UTF-8 sequence; all other bytes start a character. In "é"
// (C3 A9), C3 starts it and A9 continues it.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Out of focus a text longer than the box ends in an ellipsis; the entry scrolls it while typing.
constexpr UINT kShownStyle = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;

// Counts lead bytes, so "aé" (3 bytes) counts as 2 characters.
std::size_t CountChars(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        if (!IsContinuationByte(c)) ++count;
    }
    return count;
}

// Null when there is no manager or the manager has no paint window, so every caller must check the
// result.
NativeWindow* NativeOf(CPaintManagerUI* manager) {
    if (!manager || !manager->GetPaintWindow()) return nullptr;
    return manager->GetPaintWindow()->GetNative();
}

}  // namespace

CEditUI::CEditUI() = default;

// The entry's callbacks capture this control, so a focused edit must end the entry before it goes
// away.
CEditUI::~CEditUI() {
    if (IsFocused()) {
        if (NativeWindow* native = NativeOf(GetManager())) native->EndTextEntry();
    }
}

std::string CEditUI::GetClass() const { return "EditUI"; }

void CEditUI::SetText(std::string text) {
    // Compared before the move, since the label then takes the string.
    bool changed = text != GetText();
    CLabelUI::SetText(std::move(text));
    // The entry is restarted only for a program change to the focused edit; text coming from the
    // entry itself would otherwise reset the entry and its caret while the user types.
    if (changed && IsFocused() && !text_from_entry_) StartNativeEntry();
}

void CEditUI::TypeText(std::string_view typed) {
    if (read_only_ || typed.empty()) return;
    std::string text = GetText();
    // The limit compares characters, not bytes.
    std::size_t count = CountChars(text);
    std::size_t i = 0;
    while (i < typed.size()) {
        // next skips the continuation bytes, so ch is one whole character: typed "aé" yields "a"
        // and then the two bytes C3 A9.
        std::size_t next = i + 1;
        while (next < typed.size() && IsContinuationByte(typed[next])) ++next;
        std::string_view ch = typed.substr(i, next - i);
        i = next;
        // In number mode only single ASCII digits are kept and the rest are dropped without
        // stopping, so "1a2" adds "12".
        if (number_only_ && !(ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9')) continue;
        // Once the limit is reached the rest is dropped: with max 3, text "ab" and typed "cd" give
        // "abc". A limit of 0 accepts nothing.
        if (count >= static_cast<std::size_t>(max_char_)) break;
        text += ch;
        ++count;
    }
    // When everything was filtered out, or the box was already full, there is no SetText and no
    // notification.
    if (text == GetText()) return;
    // This goes through the override, so a focused edit with a native entry gets the new text
    // pushed into it.
    SetText(std::move(text));
    SendNotify(kNotifyTextChanged);
}

void CEditUI::Backspace() {
    if (read_only_) return;
    std::string text = GetText();
    if (text.empty()) return;
    // Steps back over continuation bytes to the lead byte: for "aé" (61 C3 A9), cut goes from 2 to
    // 1, leaving "a".
    std::size_t cut = text.size() - 1;
    while (cut > 0 && IsContinuationByte(text[cut])) --cut;
    text.resize(cut);
    SetText(std::move(text));
    SendNotify(kNotifyTextChanged);
}

void CEditUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "readonly") {
        SetReadOnly(ParseBool(value));
    } else if (name == "password") {
        SetPasswordMode(ParseBool(value));
    } else if (name == "numberonly") {
        SetNumberOnly(ParseBool(value));
    } else if (name == "maxchar") {
        if (auto v = ParseInt(value)) SetMaxChar(*v);
    } else if (images_.SetAttribute(name, value)) {
        return;
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CEditUI::StartNativeEntry() {
    NativeWindow* native = NativeOf(GetManager());
    if (!native) return;
    TextEntryRequest request;
    // The entry covers exactly the text area: the control's rectangle less its text padding.
    request.rect = pos_.Deflate(GetTextPadding());
    request.text = GetText();
    request.password = password_;
    request.read_only = read_only_;
    request.max_chars = max_char_;
    // The control's font index is resolved to the manager's font, so the entry types in the face
    // the box paints with.
    const FontSpec& font = GetManager()->GetFont(GetFont());
    request.font_family = font.family;
    request.font_size = font.size;
    request.on_changed = [this](const std::string& text) {
        // An echo of the control's own text is ignored; otherwise the flag is raised around
        // SetText so the override does not restart this entry.
        if (text == GetText()) return;
        text_from_entry_ = true;
        SetText(text);
        text_from_entry_ = false;
        SendNotify(kNotifyTextChanged);
    };
    request.on_return = [this] { SendNotify(kNotifyReturn); };
    native->BeginTextEntry(request);
}

void CEditUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UiEventType::kSetFocus:
            // Without a native window nothing starts, and keystrokes then arrive as kChar and
            // kKeyDown.
            StartNativeEntry();
            Invalidate();
            return;
        case UiEventType::kKillFocus:
            if (NativeWindow* native = NativeOf(GetManager())) native->EndTextEntry();
            Invalidate();
            return;
        case UiEventType::kChar:
            // Control characters below space and DEL are not typed. The code point is encoded
            // first, so 0xE9 becomes C3 A9.
            if (event.chKey >= 0x20 && event.chKey != 0x7F) {
                std::string typed;
                AppendUtf8(typed, static_cast<std::uint32_t>(event.chKey));
                TypeText(typed);
            }
            return;
        case UiEventType::kKeyDown:
            // Both keys are checked independently; Return raises "return" without changing the
            // text.
            if (event.chKey == VK_BACK) Backspace();
            if (event.chKey == VK_RETURN) SendNotify(kNotifyReturn);
            return;
        case UiEventType::kMouseEnter:
            SetHot(true);
            return;
        case UiEventType::kMouseLeave:
            SetHot(false);
            return;
        // Button events end here and never reach CLabelUI::DoEvent.
        case UiEventType::kButtonDown:
        case UiEventType::kButtonUp:
        case UiEventType::kDblClick:
            return;
        default:
            CLabelUI::DoEvent(event);
    }
}

void CEditUI::PaintStatusImage(UiCanvas& canvas) {
    // The first matching image wins, tried in the order disabled, focused, hot.
    images_.DrawFirst(PaintState(), {ImageState::kDisabled, ImageState::kFocused, ImageState::kHot},
                      [&](const std::string& image) { return DrawImage(canvas, image); });
}

std::string CEditUI::ShownText() const {
    std::string text = GetText();
    // One star per character, not per byte, so "é" shows as a single '*'.
    if (password_) text.assign(CountChars(text), '*');
    return text;
}

std::optional<TextFit> CEditUI::MeasureTextFit(CPaintManagerUI& manager) const {
    const std::string text = ShownText();
    // Empty text draws nothing, which the header's contract reports as an empty result.
    if (text.empty()) return std::nullopt;
    const UiRect room = pos_.Deflate(GetTextPadding());
    // Measured with the same style and rectangle PaintText uses, so the fit matches what is drawn.
    return TextFit{text, UiCanvas::MeasureText(manager, text, GetFont(), kShownStyle, false, room.Width()),
                   {room.Width(), room.Height()}, true};
}

void CEditUI::PaintText(UiCanvas& canvas) {
    const std::string text = ShownText();
    if (text.empty()) return;
    CPaintManagerUI& manager = canvas.Manager();
    // A text colour of 0 means none was set and the manager's default applies; a disabled box
    // always uses the manager's disabled colour.
    UiColor color = IsEnabled() ? (GetTextColor() != 0 ? GetTextColor() : manager.GetDefaultTextColor())
                                : manager.GetDefaultDisabledColor();
    canvas.DrawText(pos_.Deflate(GetTextPadding()), text, color, GetFont(), kShownStyle, false);
}

}  // namespace uikit
