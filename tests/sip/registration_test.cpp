/*
 * Drives the engine's registration against a SipPeer acting as registrar on the loopback: the
 * digest challenge and refresh, a registrar found by host name through HeldLookup, final failure
 * codes, no answer, keep-alives, deleting an account mid-request, and destroy. Each test adds an
 * account built by account(), reads the REGISTER the peer receives, and answers with
 * registrar_reply sent to the engine's port from EngineFixture. Progress is observed through
 * reports, which the registration callback fills on the engine's thread, and through acc_get_info.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine_fixture.h"
#include "held_lookup.h"
#include "tools/sip-peer/sip_peer.h"
#include "sua/sip/digest.h"
#include "sua/sip/endpoint.h"

namespace sua::test {
namespace {

// The value of one parameter of a digest header ("nonce", "nc", ...), quotes removed.
std::string digest_param(const std::string& header, const std::string& name) {
    // A match preceded by a letter is part of a longer name: looking for "nonce" in `cnonce="x",
    // nonce="y"` first hits inside cnonce, sees the 'c' before it, and moves on to the standalone
    // parameter.
    size_t at = header.find(name + "=");
    while (at != std::string::npos && at > 0 && std::isalpha(static_cast<unsigned char>(header[at - 1])))
        at = header.find(name + "=", at + 1);
    // A missing parameter yields "", which the comparisons below then report as a mismatch.
    if (at == std::string::npos) return "";
    size_t start = at + name.size() + 1;
    // Quoted values run to the closing quote; unquoted ones such as nc=00000002 or algorithm=MD5
    // end at the next comma or space.
    if (header[start] == '"') return header.substr(start + 1, header.find('"', start + 1) - start - 1);
    return header.substr(start, header.find_first_of(", ", start) - start);
}

class RegistrationTest : public EngineFixture {
protected:
    // The account's id and registrar URI both point at the SipPeer's host and port, so every
    // REGISTER reaches it.
    AccConfig account(unsigned expires = 60, const std::string& host = "127.0.0.1") {
        AccConfig cfg;
        acc_config_default(&cfg);
        const std::string server = host + ":" + std::to_string(registrar.port());
        cfg.id = "sip:100@" + server;
        cfg.reg_uri = cfg.id;
        cfg.reg_timeout = expires;
        // User 100 with password "secret", the same password complete_registration checks the
        // digest against.
        cfg.cred_info.push_back(CredInfo{"*", "digest", "100", 0, "secret"});
        return cfg;
    }
    AccInfo info(AccId acc) {
        AccInfo result;
        EXPECT_EQ(acc_get_info(acc, &result), SUCCESS);
        return result;
    }
    // Answers the challenge round and the authorised REGISTER with 200 granting `granted` s.
    void complete_registration(const std::string& first, unsigned granted) {
        // The challenge offers qop="auth", so the retry must carry nc and cnonce, which the digest
        // check needs.
        registrar.send(registrar_reply(first, 401, "Unauthorized",
                             "WWW-Authenticate: Digest realm=\"korvan\", nonce=\"n0nce\", qop=\"auth\", algorithm=MD5\r\n"),
                       port);
        const std::string second = registrar.receive();
        ASSERT_EQ(second.rfind("REGISTER ", 0), 0u) << second;
        expect_valid_authorization(second, "secret");
        // The 200 echoes the request's Contact with its own expires parameter, so the granted
        // time, not the requested 60, decides when the engine refreshes.
        registrar.send(registrar_reply(second, 200, "OK", "Contact: " + header_value(second, "Contact") +
                                                    ";expires=" + std::to_string(granted) + "\r\n"),
                       port);
    }
    void expect_valid_authorization(const std::string& request, const std::string& password) {
        const std::string auth = header_value(request, "Authorization");
        ASSERT_FALSE(auth.empty()) << request;
        // Rebuilds the digest inputs from the header itself, with the method fixed to REGISTER and
        // only the password supplied by the test, so the check proves the response agrees with
        // what the header claims.
        sip::DigestInput input{digest_param(auth, "username"), digest_param(auth, "realm"), password,
                               "REGISTER", digest_param(auth, "uri"), digest_param(auth, "nonce"),
                               digest_param(auth, "qop"), digest_param(auth, "nc"), digest_param(auth, "cnonce")};
        EXPECT_EQ(input.realm, "korvan");
        EXPECT_EQ(input.qop, "auth");
        EXPECT_EQ(digest_param(auth, "response"), sip::digest_response(input)) << auth;
    }

    SipPeer registrar;
};

TEST_F(RegistrationTest, RegistersThroughTheChallengeRefreshesAndUnregistersOnDelete) {
    AccId acc = INVALID_ID;
    // Asking for 60 s while the 200 grants only 2 s brings the refresh within the test's 2.5 s
    // wait.
    ASSERT_EQ(acc_add(account(60), true, &acc), SUCCESS);
    const std::string first = registrar.receive();
    ASSERT_EQ(first.rfind("REGISTER sip:100@127.0.0.1:", 0), 0u) << first;
    EXPECT_EQ(header_value(first, "Expires"), "60");
    EXPECT_EQ(header_value(first, "User-Agent"), "KORVAN-QLX");
    // The first REGISTER carries no credentials; they are sent only after the challenge.
    EXPECT_TRUE(header_value(first, "Authorization").empty());
    ASSERT_NO_FATAL_FAILURE(complete_registration(first, 2));
    ASSERT_TRUE(reports.wait_for(1));
    AccInfo registered = info(acc);
    EXPECT_EQ(registered.status, 200);
    EXPECT_EQ(registered.status_text, "OK");
    EXPECT_TRUE(registered.has_registration);
    // At least 1 rather than 2, since some time has passed since the 200.
    EXPECT_GE(registered.expires, 1);

    // A 2 s binding is refreshed before it expires, authorised in advance with the next nonce count.
    const std::string refresh = registrar.receive(std::chrono::milliseconds(2500));
    ASSERT_EQ(refresh.rfind("REGISTER ", 0), 0u) << refresh;
    // The same Call-ID shows the refresh continues the existing registration instead of starting a
    // new one.
    EXPECT_EQ(header_value(refresh, "Call-ID"), header_value(first, "Call-ID"));
    // The challenged retry used 00000001; the refresh counts up on the same nonce without waiting
    // for a new 401.
    EXPECT_EQ(digest_param(header_value(refresh, "Authorization"), "nc"), "00000002");
    registrar.send(registrar_reply(refresh, 200, "OK", "Expires: 60\r\n"), port);
    // The 200 to the refresh produces the second report.
    ASSERT_TRUE(reports.wait_for(2));

    // The id is already invalid right after the unregistering REGISTER leaves, before any answer;
    // that REGISTER is left unanswered.
    ASSERT_EQ(acc_del(acc), SUCCESS);
    const std::string unregister = registrar.receive();
    ASSERT_EQ(unregister.rfind("REGISTER ", 0), 0u) << unregister;
    EXPECT_EQ(header_value(unregister, "Expires"), "0");
    EXPECT_FALSE(acc_is_valid(acc));
}

// The registrar's name is looked up off the engine: adding the account and serving peers go
// on while the lookup hangs, and the REGISTER leaves once the address is known.
TEST_F(RegistrationTest, RegistrarNamedByHostWaitsForItsLookupWithoutStallingTheEngine) {
    HeldLookup lookup;
    // Taken before acc_add, so the 2 s bound below covers the add and the OPTIONS exchange while
    // the lookup is still held.
    const auto asked = std::chrono::steady_clock::now();
    AccId acc = INVALID_ID;
    ASSERT_EQ(acc_add(account(60, "registrar.example.test"), true, &acc), SUCCESS);
    SipPeer peer;
    peer.send("OPTIONS sip:100@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;rport;branch=z9hG4bKreg\r\n"
              "From: <sip:peer@127.0.0.1>;tag=p\r\nTo: <sip:100@127.0.0.1>\r\nCall-ID: reg-options\r\n"
              "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n",
              port);
    // The engine answers the OPTIONS while the lookup thread is blocked inside HeldLookup.
    EXPECT_EQ(status_code(peer.receive()), 200);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    // Exactly one lookup, for the registrar's host name.
    EXPECT_EQ(lookup.wait_asked(), std::vector<std::string>{"registrar.example.test"});
    lookup.open();
    const std::string request = registrar.receive();
    // The request URI keeps the host name; only the destination address comes from the lookup,
    // where the registrar listens.
    ASSERT_EQ(request.rfind("REGISTER sip:100@registrar.example.test:", 0), 0u) << request;
    registrar.send(registrar_reply(request, 200, "OK", "Expires: 60\r\n"), port);
    ASSERT_TRUE(reports.wait_for(1));
    EXPECT_EQ(info(acc).status, 200);
}

TEST_F(RegistrationTest, ReportsTheFinalStatusOfAFailedRegistration) {
    for (int code : {403, 404, 503, 480}) {
        // Counted per pass because reports accumulate across the loop.
        const size_t before = reports.count();
        AccId acc = INVALID_ID;
        ASSERT_EQ(acc_add(account(), false, &acc), SUCCESS);
        const std::string request = registrar.receive();
        registrar.send(registrar_reply(request, code, "Failed"), port);
        ASSERT_TRUE(reports.wait_for(before + 1)) << code;
        const AccInfo failed = info(acc);
        EXPECT_EQ(failed.status, code);
        EXPECT_EQ(failed.expires, -1);
        acc_del(acc);
    }
}

TEST_F(RegistrationTest, AWrongPasswordEndsWith401InsteadOfLooping) {
    AccId acc = INVALID_ID;
    ASSERT_EQ(acc_add(account(), false, &acc), SUCCESS);
    // Both 401s carry the same nonce; the second answers the authorised retry, and the engine
    // reports it as final instead of trying again.
    const std::string challenge = "WWW-Authenticate: Digest realm=\"korvan\", nonce=\"same\"\r\n";
    registrar.send(registrar_reply(registrar.receive(), 401, "Unauthorized", challenge), port);
    registrar.send(registrar_reply(registrar.receive(), 401, "Unauthorized", challenge), port);
    ASSERT_TRUE(reports.wait_for(1));
    EXPECT_EQ(info(acc).status, 401);
}

TEST_F(RegistrationTest, NoAnswerIsReportedAs408) {
    // A shortened transaction timeout lets the unanswered REGISTER fail within the 5 s reports
    // wait; the registrar is never read.
    sip::Endpoint::instance().set_transaction_timeout(std::chrono::milliseconds(400));
    AccId acc = INVALID_ID;
    ASSERT_EQ(acc_add(account(), false, &acc), SUCCESS);
    ASSERT_TRUE(reports.wait_for(1));
    EXPECT_EQ(info(acc).status, 408);
}

TEST_F(RegistrationTest, AnIntervalOfZeroAsksFor300Seconds) {
    AccId acc = INVALID_ID;
    // An interval of 0 is not sent as Expires 0, which in SIP removes a binding; 300 is asked for
    // instead.
    ASSERT_EQ(acc_add(account(0), false, &acc), SUCCESS);
    const std::string request = registrar.receive();
    EXPECT_EQ(header_value(request, "Expires"), "300");
    // Answered so the account reaches a final state and produces the awaited report.
    registrar.send(registrar_reply(request, 403, "Forbidden"), port);
    ASSERT_TRUE(reports.wait_for(1));
}

TEST_F(RegistrationTest, AnAccountWithoutRegistrarNeverRegisters) {
    AccConfig cfg = account();
    // Without a registrar URI no REGISTER leaves within 300 ms, the account shows no registration,
    // and no report comes.
    cfg.reg_uri.clear();
    AccId acc = INVALID_ID;
    ASSERT_EQ(acc_add(cfg, false, &acc), SUCCESS);
    EXPECT_TRUE(registrar.receive(std::chrono::milliseconds(300)).empty());
    EXPECT_FALSE(info(acc).has_registration);
    EXPECT_EQ(reports.count(), 0u);
}

TEST_F(RegistrationTest, RefusesBadAccountsAndUnknownIds) {
    AccConfig bad = account();
    bad.id = "not a uri";
    AccId acc = INVALID_ID;
    // A malformed id is refused at add; ids 5 and -1 were never handed out by this fresh engine.
    EXPECT_EQ(acc_add(bad, false, &acc), E_INVALID_ARG);
    EXPECT_EQ(acc_del(5), E_NOT_FOUND);
    AccInfo ignored;
    EXPECT_EQ(acc_get_info(-1, &ignored), E_NOT_FOUND);
}

TEST_F(RegistrationTest, SendsPlainKeepAlivesToTheRegistrarWhileRegistered) {
    AccConfig cfg = account(60);
    // A one-second interval makes a keep-alive arrive inside the 2 s receive below.
    cfg.ka_interval = 1;
    AccId acc = INVALID_ID;
    ASSERT_EQ(acc_add(cfg, false, &acc), SUCCESS);
    ASSERT_NO_FATAL_FAILURE(complete_registration(registrar.receive(), 60));
    // receive_raw returns the datagram unparsed, so a bare CR LF keep-alive is seen as sent.
    EXPECT_EQ(registrar.receive_raw(std::chrono::milliseconds(2000)), "\r\n");
    acc_del(acc);
    const std::string unregister = registrar.receive();
    // The unregistration is answered so its transaction ends with a 200.
    registrar.send(registrar_reply(unregister, 200, "OK"), port);
}

TEST_F(RegistrationTest, AReportCanReadItsAccountWithoutWaitingForTheEngine) {
    AccInfo read_inside;
    // The report runs on the engine's own thread: the account reads inline there.
    on_report = [&] { acc_get_info(0, &read_inside); };
    AccId acc = INVALID_ID;
    ASSERT_EQ(acc_add(account(), false, &acc), SUCCESS);
    registrar.send(registrar_reply(registrar.receive(), 404, "Not Found"), port);
    ASSERT_TRUE(reports.wait_for(1));
    // The value read inside the callback already shows 404, so the account's state is updated
    // before its report runs.
    EXPECT_EQ(read_inside.status, 404);
}

// A registrar slow to answer: deleting the account sends no second REGISTER beside the
// unanswered one, whose answer then decides whether a binding is taken back.
TEST_F(RegistrationTest, DeleteWhileRegisteringUnregistersOnlyAfterTheAnswerMadeABinding) {
    struct AnswerCase {
        int code;
        bool unregisters;
    };
    // A 200 creates a binding that the engine must take back afterwards; a 404 creates none, so
    // nothing may follow it.
    const AnswerCase cases[] = {{200, true}, {404, false}};
    for (const AnswerCase& c : cases) {
        AccId acc = INVALID_ID;
        ASSERT_EQ(acc_add(account(), false, &acc), SUCCESS);
        const std::string first = registrar.receive();
        ASSERT_EQ(first.rfind("REGISTER ", 0), 0u) << first;
        // Deleted while the first REGISTER is still unanswered.
        ASSERT_EQ(acc_del(acc), SUCCESS);
        // Retransmissions of the first may come; nothing else.
        auto next_new = [&](std::chrono::milliseconds wait) {
            std::string message = registrar.receive(wait);
            while (message == first) message = registrar.receive(wait);
            return message;
        };
        // Within 300 ms of the delete, no new request may leave while the first one is pending.
        EXPECT_EQ(next_new(std::chrono::milliseconds(300)), "") << c.code;

        registrar.send(registrar_reply(first, c.code, "Answer", "Expires: 60\r\n"), port);
        // 3 s leaves room for the unregistration after the 200; 300 ms is enough to see that
        // nothing follows the 404.
        const std::string unregister = next_new(std::chrono::milliseconds(c.unregisters ? 3000 : 300));
        if (c.unregisters) {
            EXPECT_EQ(header_value(unregister, "Expires"), "0") << unregister;
            // The unregistration reuses the Call-ID of the registration it ends.
            EXPECT_EQ(header_value(unregister, "Call-ID"), header_value(first, "Call-ID"));
            registrar.send(registrar_reply(unregister, 200, "OK"), port);
        } else {
            EXPECT_EQ(unregister, "") << c.code;
        }
    }
    // Deleting an account silences its reports, even when the late 200 or 404 arrives afterwards.
    EXPECT_EQ(reports.count(), 0u) << "a deleted account reports nothing";
}

TEST_F(RegistrationTest, DestroyUnregistersAndGivesUpOnASilentRegistrar) {
    AccId acc = INVALID_ID;
    ASSERT_EQ(acc_add(account(), false, &acc), SUCCESS);
    const std::string first = registrar.receive();
    registrar.send(registrar_reply(first, 200, "OK", "Expires: 60\r\n"), port);
    ASSERT_TRUE(reports.wait_for(1));

    const auto started = std::chrono::steady_clock::now();
    // destroy sends the unregistration and, hearing no answer, gives up within the 4 s bound.
    ASSERT_EQ(destroy(), SUCCESS);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    // The unregistration left before destroy returned, so a short wait is enough to read it.
    const std::string unregister = registrar.receive(std::chrono::milliseconds(100));
    EXPECT_EQ(header_value(unregister, "Expires"), "0") << unregister;
}

}  // namespace
}  // namespace sua::test
