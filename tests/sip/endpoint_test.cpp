#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "sip_peer.h"

namespace sua::test {
namespace {

std::string request(const std::string& method, const std::string& to_params = "") {
    return method + " sip:100@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:9;rport;branch=z9hG4bK-" + method + "-1\r\n"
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

}  // namespace
}  // namespace sua::test
