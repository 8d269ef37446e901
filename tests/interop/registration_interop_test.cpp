// Registration against sipp as the registrar, through the cipher relay: the phone
// enciphers, the relay deciphers for sipp and passes sipp's plain answers back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../sip/engine_fixture.h"
#include "child_process.h"
#include "sua/sip/endpoint.h"
#include "tools/sip-peer/loopback_udp.h"

namespace sua::test {
namespace {

// The scenario file with its "[status]" replaced, written to a fresh temporary file.
std::string scenario_with_status(int code) {
    std::ifstream in(std::string(KORVAN_SCENARIOS) + "/registrar_reply.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string scenario = text.str();
    scenario.replace(scenario.find("[status]"), 8, std::to_string(code));
    const auto path = std::filesystem::temp_directory_path() /
                      ("korvan-registrar-" + std::to_string(getpid()) + "-" + std::to_string(code) + ".xml");
    std::ofstream(path) << scenario;
    return path.string();
}

class RegistrationInterop : public EngineFixture {
protected:
    // Starts sipp with the scenario as registrar and the relay in front of it.
    void start_registrar(const std::string& scenario_path) {
        const std::string sipp_port = std::to_string(free_udp_port());
        ASSERT_TRUE(sipp.start({KORVAN_SIPP, "-sf", scenario_path, "-i", "127.0.0.1", "-p", sipp_port, "-m", "1",
                                "-nostdin", "-timeout", "20s", "-timeout_error"},
                               false));
        ASSERT_TRUE(relay.start({KORVAN_CIPHER_RELAY, "0", sipp_port}, true));
        const std::string ready = relay.read_line();
        ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
        relay_port = ready.substr(6);
    }
    AccId add_account() {
        AccConfig cfg;
        acc_config_default(&cfg);
        cfg.id = "sip:100@127.0.0.1:" + relay_port;
        cfg.reg_uri = cfg.id;
        cfg.reg_timeout = 60;
        cfg.cred_info.push_back(CredInfo{"*", "digest", "100", 0, "secret"});
        AccId acc = INVALID_ID;
        EXPECT_EQ(acc_add(cfg, true, &acc), SUCCESS);
        return acc;
    }
    int status_of(AccId acc) {
        AccInfo info;
        acc_get_info(acc, &info);
        return info.status;
    }

    ChildProcess sipp;
    ChildProcess relay;
    std::string relay_port;
};

TEST_F(RegistrationInterop, ChallengeRefreshAndUnregistration) {
    ASSERT_NO_FATAL_FAILURE(start_registrar(std::string(KORVAN_SCENARIOS) + "/registrar_digest.xml"));
    const AccId acc = add_account();
    ASSERT_TRUE(reports.wait_for(1));
    EXPECT_EQ(status_of(acc), 200);
    ASSERT_TRUE(reports.wait_for(2)) << "no refresh of the 2 s binding";
    AccInfo refreshed;
    acc_get_info(acc, &refreshed);
    EXPECT_EQ(refreshed.status, 200);
    EXPECT_GT(refreshed.expires, 2);
    ASSERT_EQ(acc_del(acc), SUCCESS);
    EXPECT_EQ(sipp.wait(std::chrono::seconds(5)), 0) << "sipp saw the scenario fail";
}

TEST_F(RegistrationInterop, ReportsTheRegistrarsRefusal) {
    for (int code : {403, 404, 503}) {
        const size_t before = reports.count();
        const std::string scenario = scenario_with_status(code);
        ASSERT_NO_FATAL_FAILURE(start_registrar(scenario));
        const AccId acc = add_account();
        ASSERT_TRUE(reports.wait_for(before + 1)) << code;
        EXPECT_EQ(status_of(acc), code);
        EXPECT_EQ(sipp.wait(std::chrono::seconds(5)), 0) << code;
        acc_del(acc);
        relay.stop();
        std::filesystem::remove(scenario);
    }
}

TEST_F(RegistrationInterop, ASilentRegistrarIsReportedAs408) {
    sip::Endpoint::instance().set_transaction_timeout(std::chrono::milliseconds(1500));
    ASSERT_NO_FATAL_FAILURE(start_registrar(std::string(KORVAN_SCENARIOS) + "/registrar_silent.xml"));
    const AccId acc = add_account();
    ASSERT_TRUE(reports.wait_for(1));
    EXPECT_EQ(status_of(acc), 408);
}

}  // namespace
}  // namespace sua::test
