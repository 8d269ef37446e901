#include <gtest/gtest.h>

#include "app/store/text_encoding.h"

namespace {

using namespace app;

struct WideCase {
    std::string ansi;
    size_t capacity;
    std::string wide;
};

TEST(TextEncodingTest, AnsiToWideCutsByUtf16UnitsNeverInsideACharacter) {
    const std::string clef = "\xf0\x9d\x84\x9e";  // U+1D11E, two UTF-16 units
    const WideCase cases[] = {
        {"", 64, ""},
        {"abc", 64, "abc"},
        {std::string(100, 'a'), 64, std::string(63, 'a')},
        {"abcd", 4, "abc"},
        {"\xe4\xb8\xad\xe6\x96\x87", 2, "\xe4\xb8\xad"},
        {"a" + clef, 3, "a"},       // the pair would need units 2 and 3 of 2 allowed
        {"a" + clef, 4, "a" + clef},
        {"a\xff" "b", 64, "a\xef\xbf\xbd" "b"},            // stray byte
        {"\xc3", 64, "\xef\xbf\xbd"},                        // truncated sequence
        {"\xc0\xaf", 64, "\xef\xbf\xbd\xef\xbf\xbd"},        // overlong "/"
        {"\xed\xa0\x80", 64, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // lone surrogate
        {"abc", 0, ""},
    };
    for (const WideCase& c : cases) {
        EXPECT_EQ(AnsiToWide(c.ansi, c.capacity), c.wide) << c.ansi << " / " << c.capacity;
    }
}

TEST(TextEncodingTest, ValidTextPassesEveryDirectionUnchanged) {
    const std::string text = "O'Brien \xe7\x8e\x8b \xf0\x9d\x84\x9e";
    EXPECT_EQ(WideToUtf8(text), text);
    EXPECT_EQ(WideToAnsi(text), text);
    EXPECT_EQ(AnsiToUtf8(text), text);
    EXPECT_EQ(AnsiToUtf8("bad\xfe"), "bad\xef\xbf\xbd");
}

TEST(TextEncodingTest, CutToBytesKeepsWholeCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"abcdef", "abcd"},
        {"ab\xe4\xb8\xadz", "ab"},      // a three-byte character straddles the limit
        {"abc\xc3\xa9", "abc"},
        {"a\xe4\xb8\xad", "a\xe4\xb8\xad"},
        {"\x80\x80\x80\x80\x80\x80", "\x80\x80\x80\x80"},  // stray bytes are cut where they lie
        {"abc", "abc"},
    };
    for (const auto& [text, cut] : cases) EXPECT_EQ(CutToBytes(text, 4), cut) << text;
}

}  // namespace
