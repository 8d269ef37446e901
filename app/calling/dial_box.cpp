#include "app/calling/dial_box.h"

namespace app {

namespace {

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (char byte : text)
        if (!IsContinuationByte(byte)) ++count;
    return count;
}

}  // namespace

std::string WithoutLastCharacter(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && IsContinuationByte(text[end - 1])) --end;
    return text.substr(0, end > 0 ? end - 1 : 0);
}

DialBoxEdit EditDialBox(const std::string& text, char key) {
    if (key == 'r') {
        const std::string shorter = WithoutLastCharacter(text);
        return {shorter, !shorter.empty()};
    }
    const std::string longer = text + key;
    if (CharacterCount(longer) > MAX_DIAL_LENGTH) return {std::string(), true};
    return {longer, true};
}

}  // namespace app
