#include <gtest/gtest.h>

#include <mutex>
#include <random>

#include "engine_fixture.h"
#include "sip_peer.h"
#include "sua/log.h"
#include "sua/sip/endpoint.h"
#include "sua/sip/message_builder.h"

namespace sua::test {
namespace {

std::string request(const std::string& method, const std::string& to_params = "",
                    const std::string& sent_by = "127.0.0.1:9;rport") {
    static int requests = 0;
    return method + " sip:100@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP " + sent_by + ";branch=z9hG4bK-" + method + "-" + std::to_string(++requests) + "\r\n"
           "Max-Forwards: 70\r\n"
           "From: <sip:peer@127.0.0.1>;tag=abc\r\n"
           "To: <sip:100@127.0.0.1>" + to_params + "\r\n"
           "Call-ID: call-" + method + "@peer\r\n"
           "CSeq: 1 " + method + "\r\n"
           "Content-Length: 0\r\n\r\n";
}

using EndpointTest = EngineFixture;

// The Via names port 9, where nothing listens: only rport brings the answer back.
TEST_F(EndpointTest, AnswersRequestsAtTheirSourceWithTheProperStatus) {
    struct Case {
        const char* method;
        const char* to_params;
        int status;
    };
    const Case cases[] = {
        {"OPTIONS", "", 200},
        {"MESSAGE", "", 501},
        {"BYE", ";tag=xyz", 481},
        {"CANCEL", "", 481},
    };
    SipPeer peer;
    for (const Case& c : cases) {
        peer.send(request(c.method, c.to_params), port);
        const std::string response = peer.receive();
        EXPECT_EQ(status_code(response), c.status) << c.method << "\n" << response;
        EXPECT_NE(header_value(response, "Via").find("rport=" + std::to_string(peer.port())),
                  std::string::npos) << c.method;
    }
}

// Without rport the answer follows the Via (RFC 3261 18.2.2), here port 9 or the peer's port.
TEST_F(EndpointTest, WithoutRportTheAnswerGoesWhereTheViaSays) {
    SipPeer peer;
    peer.send(request("OPTIONS", "", "127.0.0.1:9"), port);
    EXPECT_TRUE(peer.receive(std::chrono::milliseconds(300)).empty());
    peer.send(request("OPTIONS", "", "127.0.0.1:" + std::to_string(peer.port())), port);
    EXPECT_EQ(status_code(peer.receive()), 200);
}

// Log lines of one level, captured from any thread.
class LogCapture {
public:
    explicit LogCapture(int level) {
        set_log_sink([this, level](int line_level, const std::string& line) {
            std::lock_guard<std::mutex> hold(lock_);
            if (line_level == level) lines_.push_back(line);
        });
    }
    ~LogCapture() { set_log_sink(nullptr); }
    std::string joined() {
        std::lock_guard<std::mutex> hold(lock_);
        std::string all;
        for (const auto& line : lines_) all += line + "\n";
        return all;
    }
    // Lines that contain `text`.
    size_t count_with(const std::string& text) {
        std::lock_guard<std::mutex> hold(lock_);
        size_t count = 0;
        for (const auto& line : lines_) count += line.find(text) != std::string::npos;
        return count;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

TEST_F(EndpointTest, BadDatagramsAreDroppedAndTheNextMessageIsServed) {
    LogCapture errors(1);
    configure_log(LogSettings{1, 0, ""});
    SipPeer peer;
    std::mt19937 random(7);
    std::string noise(900, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    // Marked with an index that is not in the table: it stays enciphered and cannot be parsed.
    const std::string unknown_index = std::string("c5a9e00d33\0\0\0\x05", 14) + request("OPTIONS");
    const std::string garbage[] = {
        noise,
        "c5a9e00d33" + noise,
        unknown_index,
        request("OPTIONS").substr(0, 60),
        std::string(3000, 'A'),
    };
    for (const std::string& datagram : garbage) peer.send(datagram, port);
    peer.send(request("OPTIONS"), port);
    EXPECT_EQ(status_code(peer.receive()), 200);
    EXPECT_NE(errors.joined().find("Error processing " + std::to_string(unknown_index.size()) +
                                   " bytes packet from UDP 127.0.0.1:" +
                                   std::to_string(peer.port())),
              std::string::npos)
        << errors.joined();
}

TEST_F(EndpointTest, LogsMessagesAsTheyCrossTheWire) {
    LogCapture messages(4);
    configure_log(LogSettings{4, 0, ""});
    SipPeer peer;
    const std::string options = request("OPTIONS");
    peer.send(options, port);
    const std::string response = peer.receive();
    ASSERT_EQ(status_code(response), 200);
    const std::string log = messages.joined();
    EXPECT_NE(log.find("RX " + std::to_string(options.size()) + " bytes Request msg OPTIONS/cseq=1 from UDP 127.0.0.1:"),
              std::string::npos) << log;
    // The enciphered text stops at the index bytes, right after the marker.
    EXPECT_NE(log.find("TX " + std::to_string(response.size() + 14) +
                       " bytes Response msg 200/OPTIONS/cseq=1 to UDP 127.0.0.1:" + std::to_string(peer.port()) +
                       ":\nc5a9e00d33\n--end msg--"),
              std::string::npos) << log;
}

// The cipher's pair of lines, once per message sent.
void expect_enciphered(LogCapture& cipher_lines, size_t messages) {
    EXPECT_EQ(cipher_lines.count_with("get encryption by security index 0"), messages);
    EXPECT_EQ(cipher_lines.count_with(" security_index is 0"), messages);
}

TEST_F(EndpointTest, ARepeatedRequestGetsTheSameAnswerEncipheredOnce) {
    LogCapture cipher_lines(3);
    configure_log(LogSettings{3, 0, ""});
    SipPeer peer;
    const std::string options = request("OPTIONS");
    peer.send(options, port);
    const std::string first = peer.receive_raw();
    peer.send(options, port);
    const std::string again = peer.receive_raw();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(again, first);
    expect_enciphered(cipher_lines, 1);
}

TEST_F(EndpointTest, ClientTransactionsRetransmitTheSameBytesAndReportTheAnswer) {
    LogCapture cipher_lines(3);
    configure_log(LogSettings{3, 0, ""});
    SipPeer peer;
    sip::Endpoint& endpoint = sip::Endpoint::instance();
    sip::RequestParams params;
    params.method = "OPTIONS";
    params.request_uri = "sip:peer@127.0.0.1:" + std::to_string(peer.port());
    params.from = "<sip:100@127.0.0.1>";
    params.from_tag = sip::new_tag();
    params.to = "<" + params.request_uri + ">";
    params.call_id = sip::new_call_id();
    params.via_host = "127.0.0.1";
    params.via_port = port;
    std::mutex lock;
    std::condition_variable answered;
    int final_status = 0;
    ASSERT_EQ(endpoint.send_request(sip::build_request(params), [&](const sip::ClientEvent& event) {
        std::lock_guard<std::mutex> hold(lock);
        if (event.is_final()) final_status = event.status;
        answered.notify_all();
    }), SUCCESS);
    const std::string first = peer.receive_raw();
    const std::string again = peer.receive_raw();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.substr(0, 14), "c5a9e00d33" + std::string(4, '\0'));
    EXPECT_EQ(again, first);
    expect_enciphered(cipher_lines, 1);

    std::string text = first + '\0';
    text.resize(sip::cipher_decrypt_if_marked(text.data(), first.size()));
    peer.send("SIP/2.0 200 OK\r\nVia: " + header_value(text, "Via") + "\r\nFrom: " + header_value(text, "From") +
                  "\r\nTo: " + header_value(text, "To") + ";tag=t\r\nCall-ID: " + header_value(text, "Call-ID") +
                  "\r\nCSeq: " + header_value(text, "CSeq") + "\r\nContent-Length: 0\r\n\r\n",
              port);
    std::unique_lock<std::mutex> hold(lock);
    EXPECT_TRUE(answered.wait_for(hold, std::chrono::seconds(3), [&] { return final_status != 0; }));
    EXPECT_EQ(final_status, 200);
}

}  // namespace
}  // namespace sua::test
