#include <climits>
#include <string>

#include "crypto_fixture.h"

namespace {

using namespace std::string_literals;
using SecurityTable = CryptoTest;

enum class Cipher { none, c0, c1 };

// Fills the free slots with throwaway entries and says how many there were.
int free_slots() {
    int stored = 0;
    while (sipcpe_crypto_add_entry(100000 + stored, "0", "1") == 0) ++stored;
    return stored;
}

struct LineCase {
    std::string line;
    int32_t probe_index;   // the index the line names, looked up afterwards
    Cipher stored_as;      // none: the line must be disregarded
    const char* key;       // the stored key text
    const char* log_text;  // a line the check logs, or nullptr
};

TEST_F(SecurityTable, EachConfigLineIsStoredOrDisregardedByItsChecks) {
    const std::string long_c1_key(33, 'k');
    const std::string max_c1_key(32, 'k');
    // 100 characters; cut to 99, its last character would pass for a c0 key.
    const std::string token_too_long = "0" + std::string(98, 'x') + "1";
    const std::string key_too_long(100, 'a');
    const std::string key_at_limit(99, 'a');
    const LineCase cases[] = {
        {"5 c0 1a2b\n", 5, Cipher::c0, "1a2b", "keyvalue is 1... (4 characters)"},
        {"5c1 abcd\n", 5, Cipher::c1, "abcd", "keyvalue is a... (4 characters)"},
        {"5 c 1 abcd\n", 5, Cipher::c1, "abcd", "ciphername is c1"},
        {"6 c01 abcd\n", 6, Cipher::c1, "abcd", nullptr},
        {"6 c1x abcd\n", 6, Cipher::c1, "abcd", nullptr},
        {"6 cx 1a\n", 6, Cipher::c0, "1a", "ciphername is c0"},
        {"6 c4294967297 abcd\n", 6, Cipher::none, nullptr, "unsupport cipher number 2147483647"},
        {"6 c2 abcd\n", 6, Cipher::none, nullptr, "unsupport cipher number 2"},
        {"0 c0 1a\n", 0, Cipher::c0, "4a7c1e9", "security_index must greater than 0..."},
        {"-3 c0 1a\n", -3, Cipher::none, nullptr, "security_index must greater than 0..."},
        {"7 c1 a\n", 7, Cipher::none, nullptr, "the length of c1 key must be >= 2 and <=32"},
        {"7 c1 " + long_c1_key + "\n", 7, Cipher::none, nullptr,
         "the length of c1 key must be >= 2 and <=32"},
        {"7 c1 " + max_c1_key + "\n", 7, Cipher::c1, max_c1_key.c_str(), nullptr},
        {"7 c1 abc\n", 7, Cipher::c1, "abc", nullptr},
        {"8 c0 123456789\n", 8, Cipher::c0, "123456789", "keyvalue is 1... (8 characters)"},
        {"8 c0 1a2bzz\n", 8, Cipher::c0, "1a2bzz", "keyvalue is 1... (4 characters)"},
        {"8 c0 -1\n", 8, Cipher::c0, "-1", "keyvalue is f... (8 characters)"},
        {"8 c0 zz\n", 8, Cipher::none, nullptr, "c0 key must be hex numbers"},
        {"8 c0 12ab and more words\n", 8, Cipher::c0, "12ab", nullptr},
        {"8 C0 12\n", 8, Cipher::none, nullptr, nullptr},
        {"8 c0\n", 8, Cipher::none, nullptr, nullptr},
        {" #8 c0 12\n", 8, Cipher::none, nullptr, "parse 1 line err, disregard it"},
        {"\n", 8, Cipher::none, nullptr, "parse 1 line err, disregard it"},
        {"#8 c0 12\n", 8, Cipher::none, nullptr, "1 comments lines"},
        {"7 c" + token_too_long + " ab\n", 7, Cipher::none, nullptr,
         "parse 1 line err, disregard it"},
        {"7 c0 " + key_too_long + "\n", 7, Cipher::none, nullptr, "parse 1 line err, disregard it"},
        {"7 c0 " + key_at_limit + "\n", 7, Cipher::c0, key_at_limit.c_str(), "parse 1 line, ok..."},
        {"9 c0 1a\0"
         "5 c0 2b\n"s,
         9, Cipher::c0, "1a", nullptr},
        {"\x01\xff\0"
         "9 c0 1a\n"s,
         9, Cipher::none, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        sipcpe_crypto_reset_for_tests();
        log_texts.clear();
        ASSERT_EQ(sipcpe_crypto_init(write_config(c.line).c_str()), 0);

        const SecurityEntry* entry = nullptr;
        const int found = sipcpe_crypto_find(c.probe_index, &entry);
        if (c.stored_as == Cipher::none) {
            EXPECT_EQ(found, -1);
            EXPECT_EQ(free_slots(), 9);
        } else {
            ASSERT_EQ(found, 0);
            EXPECT_EQ(entry->security_index, c.probe_index);
            EXPECT_STREQ(entry->cipher->name, c.stored_as == Cipher::c1 ? "c1" : "c0");
            EXPECT_STREQ(entry->keyvalue, c.key);
        }
        if (c.log_text) {
            EXPECT_TRUE(logged(c.log_text));
        }
    }
}

TEST_F(SecurityTable, FileWithoutEntriesLeavesSlotZeroOnly) {
    const char* const files[] = {"", "# first comment\n#second\n#"};
    for (const char* contents : files) {
        SCOPED_TRACE(contents);
        sipcpe_crypto_reset_for_tests();
        ASSERT_EQ(sipcpe_crypto_init(write_config(contents).c_str()), 0);
        const SecurityEntry* entry = nullptr;
        ASSERT_EQ(sipcpe_crypto_find(0, &entry), 0);
        EXPECT_STREQ(entry->keyvalue, "4a7c1e9");
        EXPECT_EQ(free_slots(), 9);
    }
}

TEST_F(SecurityTable, MissingFileStillPresetsSlotZero) {
    const std::string missing = (folder_ / "absent.conf").string();
    const char* const names[] = {missing.c_str(), nullptr};
    const char* const texts[] = {"open file err", "filename is null..."};
    for (int i = 0; i < 2; ++i) {
        sipcpe_crypto_reset_for_tests();
        log_texts.clear();
        EXPECT_EQ(sipcpe_crypto_init(names[i]), -1);
        EXPECT_EQ(log_texts, std::vector<std::string>{texts[i]});
        const SecurityEntry* entry = nullptr;
        ASSERT_EQ(sipcpe_crypto_find(0, &entry), 0);
        EXPECT_STREQ(entry->cipher->name, "c0");
        EXPECT_STREQ(entry->keyvalue, "4a7c1e9");
    }
}

TEST_F(SecurityTable, TwelveGoodLinesStoreTheFirstNine) {
    std::string contents;
    for (int index = 1; index <= 12; ++index) contents += std::to_string(index) + " c1 key" + "\n";
    ASSERT_EQ(sipcpe_crypto_init(write_config(contents).c_str()), 0);
    for (int index = 1; index <= 12; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(sipcpe_crypto_find(index, nullptr), index <= 9 ? 0 : -1);
    }
    EXPECT_TRUE(logged("parse 9 line, ok..."));
    EXPECT_TRUE(logged("parse 10 line err, disregard it"));
    EXPECT_EQ(free_slots(), 0);
}

TEST_F(SecurityTable, LoaderLogsEachStoredEntryInOrder) {
    ASSERT_EQ(sipcpe_crypto_init(write_config("#keys\n3 c0 00ff00ff9\n4 c1 ab\n4 c0 1\n").c_str()),
              0);
    const std::vector<std::string> expected = {
        "1 comments lines",
        "security_index is 3",
        "ciphername is c0",
        "keyvalue is f... (6 characters)",
        "parse 2 line, ok...",
        "security_index is 4",
        "ciphername is c1",
        "keyvalue is a... (2 characters)",
        "parse 3 line, ok...",
        "The security index 4 has existed...",
        "parse 4 line err, disregard it",
    };
    EXPECT_EQ(log_texts, expected);
}

// Neither loading the keys nor sending and receiving packets with them, at the most detailed
// log level, writes a key or a half of one.
TEST_F(SecurityTable, NoLogLineHoldsAKey) {
    capture_log(6);
    ASSERT_EQ(sipcpe_crypto_init(write_config("3 c1 secretword\n4 c0 9f8e7d\n").c_str()), 0);
    for (const int32_t index : {3, 4}) {
        const std::string message = "OPTIONS sip:x SIP/2.0";
        std::string buffer = message + std::string(15, '\0');
        int32_t len = static_cast<int32_t>(message.size());
        ASSERT_EQ(sipcpe_crypto_encrypt(nullptr, nullptr, buffer.data(), &len, index), 0);
        ASSERT_EQ(sipcpe_crypto_decrypt(nullptr, nullptr, buffer.data(), &len), 0);
        EXPECT_EQ(buffer.substr(0, len), message);
    }
    for (const std::string& line : log_texts) {
        for (const char* secret : {"secretword", "secre", "tword", "9f8e7d"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    EXPECT_TRUE(logged("keyvalue is s... (10 characters)"));
    EXPECT_TRUE(logged("keyvalue is 9... (6 characters)"));
    EXPECT_TRUE(logged("k1 is s... (5 characters)"));
    EXPECT_TRUE(logged("k2 is t... (5 characters)"));
}

TEST_F(SecurityTable, OverlongLineIsReadInPiecesOf1023) {
    const std::string junk(1023, 'x');
    const std::string comment = "#" + std::string(1022, 'y');
    ASSERT_EQ(sipcpe_crypto_init(write_config(junk + "5 c0 ab\n" + comment + "6 c0 cd\n").c_str()),
              0);
    EXPECT_EQ(sipcpe_crypto_find(5, nullptr), 0);
    EXPECT_EQ(sipcpe_crypto_find(6, nullptr), 0);
    EXPECT_TRUE(logged("parse 1 line err, disregard it"));
    EXPECT_TRUE(logged("3 comments lines"));
}

struct AddCase {
    int32_t index;
    const char* token;
    const char* key;
    const char* log_text;
};

TEST_F(SecurityTable, AddEntryChecksInOrderAndTheFirstFailureDecides) {
    sipcpe_crypto_init(nullptr);
    ASSERT_EQ(sipcpe_crypto_add_entry(4, "0", "1"), 0);
    const std::string key_too_long(128, 'a');
    const AddCase cases[] = {
        {0, nullptr, nullptr, "security_index must greater than 0..."},
        {INT_MIN, "0", "1", "security_index must greater than 0..."},
        {5, nullptr, nullptr, "ciphername NULL err..."},
        {5, "0", nullptr, "key NULL err..."},
        {4, "2", "zz", "The security index 4 has existed..."},
        {5, "2", "zz", "unsupport cipher number 2"},
        {5, "-1", "ab", "unsupport cipher number -1"},
        {5, "1", "z", "the length of c1 key must be >= 2 and <=32"},
        {5, "0", "+", "c0 key must be hex numbers"},
        {5, "0", key_too_long.c_str(), "key longer than 127 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log_text);
        log_texts.clear();
        EXPECT_EQ(sipcpe_crypto_add_entry(c.index, c.token, c.key), -1);
        EXPECT_EQ(log_texts, std::vector<std::string>{c.log_text});
    }
    EXPECT_EQ(free_slots(), 8);
}

TEST_F(SecurityTable, CipherNumberReadsTheLeadingDecimalNumber) {
    const struct {
        const char* token;
        int number;
    } cases[] = {
        {"0", 0},
        {"1", 1},
        {"01", 1},
        {"1x", 1},
        {"x1", 0},
        {"", 0},
        {"-1", -1},
        {"+1", 1},
        {"4294967297", INT_MAX},
        {"-4294967297", INT_MIN},
        {nullptr, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sipcpe_crypto_cipher_number(c.token), c.number) << (c.token ? c.token : "null");
    }
}

TEST_F(SecurityTable, FindReportsHitsOnlyAndLeavesTheOutParameterOnAMiss) {
    sipcpe_crypto_init(write_config("7 c1 ab\n").c_str());
    log_texts.clear();
    const SecurityEntry* entry = nullptr;
    ASSERT_EQ(sipcpe_crypto_find(7, &entry), 0);
    EXPECT_STREQ(entry->cipher->name, "c1");
    EXPECT_EQ(log_texts, std::vector<std::string>{"get encryption by security index 7"});

    const SecurityEntry* const before = entry;
    log_texts.clear();
    for (int32_t missing : {8, -1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(sipcpe_crypto_find(missing, &entry), -1);
        EXPECT_EQ(entry, before);
    }
    EXPECT_TRUE(log_texts.empty());
}

}  // namespace
