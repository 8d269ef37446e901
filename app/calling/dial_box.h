// The keypad's rules for the dial box text.
#pragma once

#include <string>

namespace app {

// Keypad editing keeps the dial box at this many characters at most.
constexpr size_t MAX_DIAL_LENGTH = 30;

struct DialBoxEdit {
    std::string text;  // the box's new text
    bool shown;        // whether the box shows
};

// 'r' removes the last character; any other key is appended. The key that would make the
// 31st character empties the box but leaves it shown, so the next key starts a new number.
DialBoxEdit EditDialBox(const std::string& text, char key);
// The text without its last character (a whole UTF-8 character).
std::string WithoutLastCharacter(const std::string& text);

}  // namespace app
