// Keys typed on the main window: digits dial, Enter calls or answers, Escape hangs up,
// Backspace edits the dial box.
#pragma once

namespace app {

enum class KeyAction { None, EraseLast, DialOrAnswer, HangUp, Swallow, Press };

struct KeyBinding {
    KeyAction action = KeyAction::None;
    char key = 0;          // for Press: the keypad key
    bool handled = false;  // the window keeps the key from the kit
};

// The binding of a virtual-key code; Shift turns '3' into '#' and '8' into '*'.
KeyBinding KeyBindingOf(int virtual_key, bool shift_down);
// Acts on a key press; returns whether the key was used up.
bool OnKeyDown(int virtual_key, bool shift_down);

}  // namespace app
