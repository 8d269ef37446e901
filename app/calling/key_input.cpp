#include "app/calling/key_input.h"

#include "app/screen.h"
#include "app/calling/dial_box.h"
#include "app/calling/dialling.h"

namespace app {

namespace {

constexpr int kBackspace = 0x08;
constexpr int kReturn = 0x0D;
constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
// These two codes equal the characters '#' and '*'.
constexpr int kEnd = 0x23;
constexpr int kPrint = 0x2A;
constexpr int kNumpad0 = 0x60;
constexpr int kNumpad9 = 0x69;
constexpr int kMultiply = 0x6A;

KeyBinding Press(char key) { return {KeyAction::Press, key, true}; }

void EraseLastCharacter() {
    const std::string text = Screen().Text("edit_dialnum");
    if (text.empty()) return;
    const std::string shorter = WithoutLastCharacter(text);
    Screen().SetText("edit_dialnum", shorter);
    Screen().Show("edit_dialnum", !shorter.empty());
}

}  // namespace

KeyBinding KeyBindingOf(int virtual_key, bool shift_down) {
    switch (virtual_key) {
        case kBackspace: return {KeyAction::EraseLast, 0, false};
        case kReturn: return {KeyAction::DialOrAnswer, 0, true};
        case kEscape: return {KeyAction::HangUp, 0, false};
        case kSpace: return {KeyAction::Swallow, 0, true};
        case '3': return Press(shift_down ? '#' : '3');
        case '8': return Press(shift_down ? '*' : '8');
        case kEnd: return Press('#');
        case kPrint: return Press('*');
        case kMultiply: return Press('*');
        default: break;
    }
    if (virtual_key >= '0' && virtual_key <= '9') return Press(static_cast<char>(virtual_key));
    if (virtual_key >= kNumpad0 && virtual_key <= kNumpad9)
        return Press(static_cast<char>(virtual_key - kNumpad0 + '0'));
    return {};
}

bool OnKeyDown(int virtual_key, bool shift_down) {
    const KeyBinding binding = KeyBindingOf(virtual_key, shift_down);
    switch (binding.action) {
        case KeyAction::EraseLast: EraseLastCharacter(); break;
        case KeyAction::DialOrAnswer: DialOrAnswer(); break;
        case KeyAction::HangUp: HangUp(); break;
        case KeyAction::Press: PressKey(binding.key); break;
        case KeyAction::Swallow:
        case KeyAction::None: break;
    }
    return binding.handled;
}

}  // namespace app
