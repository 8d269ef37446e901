/*
 * Tests the datagram codec in both directions against a cipher table loaded once for the whole
 * program. decode_datagram sorts received bytes into messages, keep-alives, drops and parse
 * errors, deciphering framed packets, while print_message with encipher_printed bounds and frames
 * what is sent. CipherTable writes a one-line configuration file in a temporary folder, resets the
 * cipher state and calls cipher_init there before any test runs. framed builds packets through
 * sipcpe_crypto_encrypt, and decode copies the deciphered text out before freeing the parsed
 * event.
 */
#include "sua/sip/wire_codec.h"

#include <gtest/gtest.h>
#include <osipparser2/osip_parser.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "sipstack/crypto/sipcpe_crypto.h"
#include "sua/sip/cipher_attachment.h"
#include "sua/sip/message_builder.h"

using namespace std::string_literals;

namespace sua::sip {
namespace {

// A complete OPTIONS with an empty body, used plain, framed, and as the base for bodies of chosen
// lengths.
const std::string kOptions =
    "OPTIONS sip:100@127.0.0.1 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 127.0.0.1:5070;branch=z9hG4bK-1\r\n"
    "From: <sip:peer@127.0.0.1>;tag=1\r\n"
    "To: <sip:100@127.0.0.1>\r\n"
    "Call-ID: wire@peer\r\n"
    "CSeq: 1 OPTIONS\r\n"
    "Content-Length: 0\r\n\r\n";

// The cipher table as the phone fills it at start, with entry 7 (c1) from a configuration file.
class CipherTable : public ::testing::Environment {
public:
    void SetUp() override {
        // cipher_init reads its file from the current folder, so the environment steps into the
        // folder and back out; the table stays loaded after the folder is removed, as the index 7
        // cases rely on.
        const auto previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "korvan-wire-XXXXXX").string();
        const std::filesystem::path folder = mkdtemp(pattern.data());
        std::filesystem::current_path(folder);
        FILE* file = std::fopen("sipcpe_crypto.conf", "w");
        // Gives the table an entry at index 7, the index the cases below frame with; the line's
        // text is used exactly as written.
        std::fputs("7 c1 k3yk3yk3yQQ\n", file);
        std::fclose(file);
        sipcpe_crypto_reset_for_tests();
        cipher_init();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
};
// AddGlobalTestEnvironment takes ownership and runs SetUp before the first test; holding the
// result in a constant lets the call run at namespace scope.
const auto* const kCipherTable = ::testing::AddGlobalTestEnvironment(new CipherTable);

std::string framed(const std::string& text, int32_t index) {
    // length goes in as the text size and comes back as the packet size, which may use the 15
    // spare bytes after the text.
    std::string buffer(text.size() + 15, '\0');
    buffer.replace(0, text.size(), text);
    int32_t length = static_cast<int32_t>(text.size());
    if (sipcpe_crypto_encrypt(nullptr, nullptr, buffer.data(), &length, index) != 0) {
        // No entry to encipher with: a marked packet whose index the table does not hold.
        std::string packet = "c5a9e00d33";
        // The index is appended most significant byte first, so index 77 adds the bytes 00 00 00
        // 4d.
        for (int shift : {24, 16, 8, 0}) packet.push_back(static_cast<char>((uint32_t(index) >> shift) & 0xff));
        return packet + text;
    }
    return buffer.substr(0, static_cast<size_t>(length));
}

Decoded decode(std::string bytes, std::string* text = nullptr) {
    // Keeps the bytes NUL-terminated while the length passed still excludes the terminator.
    bytes.push_back('\0');
    Decoded decoded = decode_datagram(bytes.data(), bytes.size() - 1);
    if (text && decoded.text) *text = std::string(decoded.text, decoded.text_length);
    // The parsed event belongs to the caller; freeing it here and clearing both pointers leaves a
    // Decoded of which only the outcome is read.
    if (decoded.event) osip_event_free(decoded.event);
    decoded.event = nullptr;
    decoded.text = nullptr;
    return decoded;
}

TEST(ReceivePath, SortsDatagramsByWhatTheyHold) {
    struct Case {
        const char* name;
        std::string datagram;
        Decoded::Outcome outcome;
    };
    // Index 0 and the file's index 7 decipher, while 77 has no entry and INT32_MIN is negative; a
    // 32-byte piece of a message is dropped, and 40 line feeds alone count as a keep-alive.
    const Case cases[] = {
        {"plain", kOptions, Decoded::MESSAGE},
        {"framed with index 0", framed(kOptions, 0), Decoded::MESSAGE},
        {"framed with an index from the file", framed(kOptions, 7), Decoded::MESSAGE},
        {"CR LF before a framed message", "\r\n\r\n" + framed(kOptions, 0), Decoded::MESSAGE},
        {"unknown index", framed(kOptions, 77), Decoded::PARSE_ERROR},
        {"negative index", framed(kOptions, INT32_MIN), Decoded::PARSE_ERROR},
        {"32 bytes", kOptions.substr(0, 32), Decoded::DROPPED},
        {"only CR LF", std::string(40, '\n'), Decoded::KEEP_ALIVE},
        {"CR LF then a short marked packet", std::string(30, '\r') + "c5a9e00d33" + "\0\0"s, Decoded::PARSE_ERROR},
        {"random bytes", std::string(64, '\x9c'), Decoded::PARSE_ERROR},
        {"no Call-ID", "OPTIONS sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP h;branch=z9hG4bK1\r\n"
                       "From: <sip:x@y>;tag=1\r\nTo: <sip:a@b>\r\nCSeq: 1 OPTIONS\r\n\r\n",
         Decoded::PARSE_ERROR},
        {"CSeq method differs", "OPTIONS sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP h;branch=z9hG4bK1\r\n"
                                "From: <sip:x@y>;tag=1\r\nTo: <sip:a@b>\r\nCall-ID: c\r\nCSeq: 1 INVITE\r\n\r\n",
         Decoded::PARSE_ERROR},
    };
    // Each case adds its name to the failure message, so a broken case can be identified.
    for (const Case& c : cases) EXPECT_EQ(decode(c.datagram).outcome, c.outcome) << c.name;
}

TEST(ReceivePath, AFramedMessageReachesTheParserDeciphered) {
    for (int32_t index : {0, 7}) {
        std::string text;
        ASSERT_EQ(decode(framed(kOptions, index), &text).outcome, Decoded::MESSAGE);
        // The parser receives exactly kOptions, so deciphering removes the frame and restores the
        // original bytes.
        EXPECT_EQ(text, kOptions) << index;
    }
}

osip_message_t* options_with_body(size_t body_length) {
    osip_message_t* message = nullptr;
    // The message is allocated here; every caller frees it with osip_message_free.
    osip_message_init(&message);
    osip_message_parse(message, kOptions.data(), kOptions.size());
    set_body(message, "text/plain", std::string(body_length, 'x'));
    return message;
}

size_t printed_length(osip_message_t* message) {
    char* text = nullptr;
    size_t length = 0;
    osip_message_to_str(message, &text, &length);
    osip_free(text);
    return length;
}

// The body length whose message prints to exactly `target` bytes.
size_t body_for_printed_length(size_t target) {
    // Within 1000 to 1999 the Content-Length value keeps four digits, so each extra body byte adds
    // exactly one printed byte and the target is hit exactly when it lies in range; 0 means it was
    // not.
    for (size_t body = 1000; body < 2000; ++body) {
        osip_message_t* message = options_with_body(body);
        const size_t length = printed_length(message);
        osip_message_free(message);
        if (length == target) return body;
    }
    return 0;
}

TEST(SendPath, PrintsAtMost1985BytesAndFramesThem) {
    // Readies the osip parser before messages are built, parsed and printed.
    parser_init();
    const size_t body = body_for_printed_length(MAX_PRINTED_MESSAGE);
    ASSERT_NE(body, 0u);

    osip_message_t* fits = options_with_body(body);
    std::string printed;
    // A message printing to exactly MAX_PRINTED_MESSAGE bytes is still accepted.
    EXPECT_EQ(print_message(fits, &printed), SUCCESS);
    const std::string datagram = encipher_printed(printed);
    // 1999 is the 14-byte frame head checked next plus the 1985 printed bytes the test name
    // allows.
    EXPECT_EQ(datagram.size(), 1999u);
    // The head is the marker followed by a four-byte index of zero.
    EXPECT_EQ(datagram.substr(0, 14), "c5a9e00d33" + std::string(4, '\0'));
    std::string again;
    print_message(fits, &again);
    EXPECT_EQ(encipher_printed(again), datagram) << "an unchanged message must leave as the same bytes";
    osip_message_free(fits);

    osip_message_t* too_long = options_with_body(body + 1);
    // One more body byte passes the limit: the result is E_MSG_TOO_LONG, and printed is emptied
    // even though it held the earlier text.
    EXPECT_EQ(print_message(too_long, &printed), E_MSG_TOO_LONG);
    EXPECT_TRUE(printed.empty());
    osip_message_free(too_long);
}

}  // namespace
}  // namespace sua::sip
