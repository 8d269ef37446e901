// Conversions between the three text forms the phone handles. Window texts are UTF-8; the
// 8-bit texts the phone stores for accounts, devices and paths are in the locale's charset,
// which is UTF-8 on current systems, so "ANSI" here means UTF-8 that may hold invalid bytes
// (a database written by another tool). Limits count what the original forms counted and a
// cut never falls inside a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// Default destination size of AnsiToWide, in UTF-16 units with the terminator.
constexpr size_t kWideTextCapacity = 64;

// An 8-bit text as a window text: invalid bytes become U+FFFD; cut so that the result needs
// at most capacity - 1 UTF-16 units.
std::string AnsiToWide(std::string_view ansi, size_t capacity = kWideTextCapacity);
// A window text in the UTF-8 form the directory stores.
std::string WideToUtf8(std::string_view wide);
// A window text as the 8-bit text the phone stores.
std::string WideToAnsi(std::string_view wide);
// An 8-bit text as valid UTF-8 (invalid bytes become U+FFFD).
std::string AnsiToUtf8(std::string_view ansi);

// The number of characters of a UTF-8 text, counted by their first bytes.
size_t CharacterCount(std::string_view text);
// The longest prefix of at most max_bytes bytes that does not end inside a UTF-8 character.
std::string CutToBytes(std::string_view text, size_t max_bytes);

}  // namespace app
