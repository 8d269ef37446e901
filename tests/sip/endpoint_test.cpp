#include <gtest/gtest.h>

#include <malloc.h>

#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "engine_fixture.h"
#include "held_lookup.h"
#include "tools/sip-peer/sip_peer.h"
#include "sua/log.h"
#include "sua/sip/endpoint.h"
#include "sua/sip/message_builder.h"
#include "sua/sip/server_budget.h"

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

// An OPTIONS from the engine at `via_port` to `uri`.
sip::RequestParams options_to(const std::string& uri, unsigned via_port) {
    sip::RequestParams params;
    params.method = "OPTIONS";
    params.request_uri = uri;
    params.from = "<sip:100@127.0.0.1>";
    params.from_tag = sip::new_tag();
    params.to = "<" + uri + ">";
    params.call_id = sip::new_call_id();
    params.via_host = "127.0.0.1";
    params.via_port = via_port;
    return params;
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
        {"INFO", ";tag=xyz", 481},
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
    const sip::RequestParams params = options_to("sip:peer@127.0.0.1:" + std::to_string(peer.port()), port);
    std::mutex lock;
    std::condition_variable answered;
    int final_status = 0;
    Status sent = E_UNKNOWN;
    endpoint.run_on_worker([&] {
        sent = endpoint.send_request(sip::build_request(params), [&](const sip::ClientEvent& event) {
            std::lock_guard<std::mutex> hold(lock);
            if (event.is_final()) final_status = event.status;
            answered.notify_all();
        });
    });
    ASSERT_EQ(sent, SUCCESS);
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

// An OPTIONS whose Call-ID is padded so that the request prints to `size` bytes.
std::string options_of_size(size_t size) {
    const std::string plain = request("OPTIONS");
    const size_t call_id_at = plain.find("Call-ID: ") + 9;
    return plain.substr(0, call_id_at) + std::string(size - plain.size(), 'x') + plain.substr(call_id_at);
}

size_t live_transactions() { return sip::Endpoint::instance().transaction_count(); }

// Waits, bounded, until the endpoint holds no more than `count` transactions.
bool transactions_drop_to(size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (live_transactions() > count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Bytes the heap hands out; under the sanitizers the figure is not kept and reads 0.
size_t heap_in_use() { return mallinfo2().uordblks; }

// Every request ends its transaction, also when its answer cannot be sent: a 513 that fits
// replaces an answer too long to print, and a request whose answer fits nowhere or cannot
// leave ends without one. The Vias name port 0 where no rport brings the answer back.
TEST_F(EndpointTest, UnanswerableRequestsLeaveNoTransactionBehind) {
    struct Case {
        const char* what;
        std::string message;
        int answer;  // 0: none arrives
    };
    const Case cases[] = {
        {"answer too long", options_of_size(1960), 513},
        {"not even a 513 fits", options_of_size(1995), 0},
        {"no way back", request("OPTIONS", "", "127.0.0.1:0"), 0},
    };
    configure_log(LogSettings{2, 0, ""});
    SipPeer peer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture warnings(2);
        const size_t before = live_transactions();
        peer.send(c.message, port);
        const std::string answer = peer.receive(std::chrono::milliseconds(c.answer ? 3000 : 300));
        EXPECT_EQ(status_code(answer), c.answer) << answer;
        sip::Endpoint::instance().expire_transaction_timers();
        EXPECT_TRUE(transactions_drop_to(before)) << live_transactions() << " left of " << before;
        EXPECT_NE(warnings.joined().find("Unable to send Response msg 200/OPTIONS"), std::string::npos)
            << warnings.joined();
    }
}

TEST_F(EndpointTest, FloodOfUnanswerableRequestsReturnsToTheStart) {
    SipPeer peer;
    const std::string unanswerable = options_of_size(1995);
    for (int i = 0; i < 50; ++i) peer.send(edited(unanswerable, "z9hG4bK-", "z9hG4bKw" + std::to_string(i)), port);
    ASSERT_TRUE(transactions_drop_to(0));
    const size_t heap_before = heap_in_use();
    for (int i = 0; i < 2000; ++i) {
        peer.send(edited(unanswerable, "z9hG4bK-", "z9hG4bKf" + std::to_string(i)), port);
        if (i % 200 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    peer.send(request("OPTIONS", "", "127.0.0.1:" + std::to_string(peer.port())), port);
    EXPECT_EQ(status_code(peer.receive()), 200);  // served after the flood
    sip::Endpoint::instance().expire_transaction_timers();
    EXPECT_TRUE(transactions_drop_to(0)) << live_transactions();
    EXPECT_LT(heap_in_use(), heap_before + 512 * 1024);
}

// A flood leaves no state that keeps others waiting: OPTIONS take no transaction at all, and
// beyond a bound of live server transactions, or half of it from one host, new requests are
// refused at once with 503 until the transactions have ended.
TEST_F(EndpointTest, FloodsLeaveABoundedNumberOfTransactions) {
    SipPeer flooder;
    SipPeer other;
    constexpr int kOptions = 300;
    constexpr int kBurst = 50;  // what the flooder's socket holds of the answers
    int answered = 0;
    for (int burst = 0; burst < kOptions / kBurst; ++burst) {
        for (int i = 0; i < kBurst; ++i) flooder.send(request("OPTIONS"), port);
        for (int i = 0; i < kBurst; ++i) answered += status_code(flooder.receive()) == 200;
    }
    EXPECT_EQ(answered, kOptions);
    EXPECT_EQ(live_transactions(), 0u);

    constexpr size_t kShare = sip::ServerBudget::kMaxFreshPerHost;
    constexpr size_t kBeyond = 20;
    const auto flood = [&](const SipPeer& host) {
        std::map<int, size_t> statuses;
        for (size_t i = 0; i < kShare + kBeyond; ++i) {
            host.send(request("MESSAGE"), port);
            const std::string answer = host.receive();
            ++statuses[status_code(answer)];
            if (status_code(answer) == 503) {
                EXPECT_EQ(header_value(answer, "Retry-After"), "5");
            }
        }
        return statuses;
    };
    SipPeer second_host(INADDR_LOOPBACK + 1);
    SipPeer third_host(INADDR_LOOPBACK + 2);
    for (const SipPeer* host : {&flooder, &second_host}) {
        std::map<int, size_t> statuses = flood(*host);
        EXPECT_EQ(statuses[501], kShare);
        EXPECT_EQ(statuses[503], kBeyond);
    }
    ASSERT_EQ(2 * kShare, sip::ServerBudget::kMaxFresh);
    third_host.send(request("MESSAGE"), port);
    EXPECT_EQ(status_code(third_host.receive()), 503) << "the bound in all is reached";
    other.send(request("OPTIONS"), port);
    EXPECT_EQ(status_code(other.receive()), 200);

    sip::Endpoint::instance().expire_transaction_timers();
    EXPECT_TRUE(transactions_drop_to(0)) << live_transactions();
    other.send(request("MESSAGE"), port);
    EXPECT_EQ(status_code(other.receive()), 501);
}

// received and rport are the receiver's to write; what a sender puts there is ignored and
// no name in a Via is ever looked up.
TEST_F(EndpointTest, AnswersGoToTheSourceWhateverTheViaNames) {
    HeldLookup lookup;
    SipPeer peer;
    const std::string peer_port = std::to_string(peer.port());
    const std::string sent_by[] = {
        "127.0.0.1:9;received=slow.example.com;rport",
        "127.0.0.1:" + peer_port + ";received=slow.example.com",
        "slow.example.com:" + peer_port,
        "127.0.0.1:9;rport=9",
    };
    for (const std::string& via : sent_by) {
        SCOPED_TRACE(via);
        const auto sent = std::chrono::steady_clock::now();
        peer.send(request("OPTIONS", "", via), port);
        EXPECT_EQ(status_code(peer.receive()), 200);
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
    }
    EXPECT_TRUE(lookup.asked().empty());
}

// A request to a host name waits for its lookup off the worker; meanwhile the engine answers.
TEST_F(EndpointTest, RequestToANameWaitsForItsLookupWhileTheEngineServes) {
    HeldLookup lookup;
    SipPeer peer;
    const sip::RequestParams params = options_to("sip:peer@slow.example.com:" + std::to_string(peer.port()), port);
    sip::Endpoint& endpoint = sip::Endpoint::instance();
    Status request_status = E_UNKNOWN;
    endpoint.run_on_worker([&] {
        request_status = endpoint.send_request(sip::build_request(params), [](const sip::ClientEvent&) {});
    });
    ASSERT_EQ(request_status, SUCCESS);
    for (int i = 0; i < 3; ++i) {
        const auto sent = std::chrono::steady_clock::now();
        peer.send(request("OPTIONS", "", "127.0.0.1:9;rport"), port);
        EXPECT_EQ(status_code(peer.receive()), 200);
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
    }
    EXPECT_EQ(lookup.wait_asked(), std::vector<std::string>{"slow.example.com"});
    lookup.open();
    EXPECT_EQ(peer.receive().rfind("OPTIONS sip:peer@slow.example.com", 0), 0u);
}

TEST_F(EndpointTest, RequestsThatBreakTheRulesAreRefused) {
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        int status;
    };
    const Case cases[] = {
        {"CSeq not a number", "CSeq: 1 ", "CSeq: abc ", 400},
        {"CSeq of 1000 digits", "CSeq: 1 ", "CSeq: " + std::string(1000, '7') + " ", 400},
        {"CSeq of 2^31", "CSeq: 1 ", "CSeq: 2147483648 ", 400},
        {"CSeq of 2^31 - 1", "CSeq: 1 ", "CSeq: 2147483647 ", 200},
        {"version 7.0", " SIP/2.0\r\n", " SIP/7.0\r\n", 505},
        {"negative Content-Length", "Content-Length: 0", "Content-Length: -5", 400},
        {"Content-Length not a number", "Content-Length: 0", "Content-Length: abc", 400},
        {"Via port beyond 65535", "127.0.0.1:9;", "127.0.0.1:4294967377;", 400},
        {"rport beyond 65535", ";rport;", ";rport=99999999999;", 400},
    };
    SipPeer peer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = edited(request("OPTIONS"), c.from, c.to);
        ASSERT_NE(message.find(c.to), std::string::npos) << "the case edits nothing";
        peer.send(message, port);
        const std::string answer = peer.receive();
        EXPECT_EQ(status_code(answer), c.status) << answer;
    }
}

}  // namespace
}  // namespace sua::test
