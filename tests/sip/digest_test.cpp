#include "sua/sip/digest.h"

#include <gtest/gtest.h>
#include <osipparser2/osip_parser.h>

namespace sua::sip {
namespace {

// RFC 2617 section 3.5; the second row is the same exchange without qop (RFC 2069 form).
TEST(Digest, ComputesTheRequestDigestOfRfc2617) {
    struct Case {
        const char* qop;
        const char* response;
    };
    const Case cases[] = {
        {"auth", "6629fae49393a05397450978507c4ef1"},
        {"", "670fd8c2df070c60b045671b8b24ff02"},
    };
    for (const Case& c : cases) {
        DigestInput input{"Mufasa", "testrealm@host.com", "Circle Of Life", "GET", "/dir/index.html",
                          "dcd98b7102dd2f0e8b11d0f600bfb0c093", c.qop, "00000001", "0a4f113b"};
        EXPECT_EQ(digest_response(input), c.response) << "qop=" << c.qop;
    }
}

class DigestSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { parser_init(); }
    void TearDown() override {
        for (osip_message_t* message : messages_) osip_message_free(message);
    }
    osip_message_t* parse(const std::string& text) {
        osip_message_t* message = nullptr;
        osip_message_init(&message);
        EXPECT_EQ(osip_message_parse(message, text.data(), text.size()), OSIP_SUCCESS);
        messages_.push_back(message);
        return message;
    }
    osip_message_t* challenge(const std::string& header) {
        return parse("SIP/2.0 401 Unauthorized\r\nVia: SIP/2.0/UDP h;branch=z9hG4bK1\r\n"
                     "From: <sip:100@pbx>;tag=1\r\nTo: <sip:100@pbx>;tag=2\r\nCall-ID: c\r\n"
                     "CSeq: 1 REGISTER\r\n" + header + "\r\nContent-Length: 0\r\n\r\n");
    }
    osip_message_t* request() {
        return parse("REGISTER sip:pbx SIP/2.0\r\nVia: SIP/2.0/UDP h;branch=z9hG4bK1\r\n"
                     "From: <sip:100@pbx>;tag=1\r\nTo: <sip:100@pbx>\r\nCall-ID: c\r\n"
                     "CSeq: 2 REGISTER\r\nContent-Length: 0\r\n\r\n");
    }
    static std::string authorization(osip_message_t* message, bool proxy = false) {
        auto* list = proxy ? &message->proxy_authorizations : &message->authorizations;
        auto* header = static_cast<osip_authorization_t*>(osip_list_get(list, 0));
        if (!header) return "";
        char* text = nullptr;
        osip_authorization_to_str(header, &text);
        std::string result = text;
        osip_free(text);
        return result;
    }

    const std::vector<CredInfo> creds{{"*", "digest", "100", 0, "pw"}};

private:
    std::vector<osip_message_t*> messages_;
};

TEST_F(DigestSessionTest, AnswersQopAuthWithOpaqueAndCountsNonces) {
    DigestSession session;
    ASSERT_TRUE(session.accept_challenge(
        challenge("WWW-Authenticate: Digest realm=\"pbx\", nonce=\"abc\", opaque=\"op\", qop=\"auth,auth-int\""), creds));
    osip_message_t* first = request();
    session.authorize(first, creds);
    const std::string header = authorization(first);
    EXPECT_NE(header.find("username=\"100\""), std::string::npos) << header;
    EXPECT_NE(header.find("uri=\"sip:pbx\""), std::string::npos) << header;
    EXPECT_NE(header.find("opaque=\"op\""), std::string::npos) << header;
    EXPECT_NE(header.find("qop=auth"), std::string::npos) << header;
    EXPECT_NE(header.find("nc=00000001"), std::string::npos) << header;

    osip_message_t* second = request();
    session.authorize(second, creds);
    EXPECT_NE(authorization(second).find("nc=00000002"), std::string::npos);
}

TEST_F(DigestSessionTest, RefusesARepeatedNonceUnlessStale) {
    const std::string plain = "WWW-Authenticate: Digest realm=\"pbx\", nonce=\"abc\"";
    DigestSession session;
    ASSERT_TRUE(session.accept_challenge(challenge(plain), creds));
    EXPECT_FALSE(session.accept_challenge(challenge(plain), creds));
    EXPECT_TRUE(session.accept_challenge(challenge(plain + ", stale=true"), creds));
}

TEST_F(DigestSessionTest, AnswersAProxyChallengeWithProxyAuthorization) {
    DigestSession session;
    ASSERT_TRUE(session.accept_challenge(challenge("Proxy-Authenticate: Digest realm=\"edge\", nonce=\"n\""), creds));
    osip_message_t* message = request();
    session.authorize(message, creds);
    EXPECT_TRUE(authorization(message).empty());
    EXPECT_NE(authorization(message, true).find("realm=\"edge\""), std::string::npos);
}

TEST(Digest, PicksTheCredentialOfTheRealmBeforeTheWildcard) {
    const std::vector<CredInfo> creds{{"*", "digest", "any", 0, "a"}, {"pbx", "digest", "own", 0, "b"}};
    EXPECT_EQ(find_credential(creds, "pbx")->username, "own");
    EXPECT_EQ(find_credential(creds, "other")->username, "any");
    EXPECT_EQ(find_credential({{"pbx", "digest", "own", 0, "b"}}, "other"), nullptr);
}

}  // namespace
}  // namespace sua::sip
