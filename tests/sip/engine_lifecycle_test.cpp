/*
 * Checks the engine's lifecycle outside the shared fixture: what create logs about the cipher
 * file, which calls are refused before create or init or on a second init, that init empties the
 * log file and perror lands in it, and that a UDP port already held is reported as E_ADDR_IN_USE
 * while port 0 still works. LifecycleTest moves each test into its own temporary folder and resets
 * the cipher state, so create finds a cipher file only when a case writes one. TearDown destroys
 * the engine and resets logging before it steps back out and removes the folder.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "sipstack/crypto/sipcpe_crypto.h"
#include "sua/log.h"
#include "sua/sua.h"
#include "tools/sip-peer/loopback_udp.h"

namespace sua::test {
namespace {

// Captures every line the log hands out.
class LogLines {
public:
    LogLines() {
        // The sink runs on whatever thread logs, so appends take the lock; each line gets a
        // newline so expected texts can be matched as whole lines.
        set_log_sink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> hold(lock_);
            text_ += line + "\n";
        });
    }
    // Unhooks the sink before the lock and buffer are destroyed, so a later log line cannot reach
    // this object.
    ~LogLines() { set_log_sink(nullptr); }
    std::string text() {
        std::lock_guard<std::mutex> hold(lock_);
        return text_;
    }

private:
    std::mutex lock_;
    std::string text_;
};

// Runs the test in a fresh temporary folder, the folder the cipher reads its file from.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved so TearDown can return to it before removing the folder the process is standing
        // in.
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "korvan-engine-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string
        // passed through data().
        folder_ = mkdtemp(pattern.data());
        std::filesystem::current_path(folder_);
        // Clears cipher state a previous test may have loaded, so create reads this folder's file
        // afresh.
        sipcpe_crypto_reset_for_tests();
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion, so the next test never starts with an
        // engine left up.
        destroy();
        reset_log();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    Status init_quietly(const std::string& log_file = "") {
        LoggingConfig logging;
        logging_config_default(&logging);
        logging.console_level = 0;
        logging.level = 3;
        logging.log_filename = log_file;
        return init(nullptr, &logging, nullptr);
    }

    std::filesystem::path folder_;

private:
    std::filesystem::path previous_;
};

TEST_F(LifecycleTest, CreateLogsTheCipherResultWithTheBuiltInLogDefaults) {
    struct Case {
        bool with_file;
        const char* expected;
    };
    const Case cases[] = {
        {false, "pjsua_core.c init korvan crypto return: Unknown error -1 [status=-1]"},
        {true, "pjsua_core.c init korvan crypto return: Success [status=0]"},
    };
    for (const Case& c : cases) {
        // Only the second case writes the file; the reset on the next line is needed because the
        // first pass already loaded the state without it.
        if (c.with_file) std::ofstream("sipcpe_crypto.conf") << "# no entries\n";
        sipcpe_crypto_reset_for_tests();
        // Built before create so the sink catches the line create writes; it unhooks again at the
        // end of each pass.
        LogLines lines;
        ASSERT_EQ(create(), SUCCESS);
        EXPECT_NE(lines.text().find(c.expected), std::string::npos) << lines.text();
        destroy();
    }
}

TEST_F(LifecycleTest, RefusesStepsOutOfOrder) {
    EXPECT_EQ(init_quietly(), E_NOT_INITIALIZED);
    AccConfig cfg;
    acc_config_default(&cfg);
    cfg.id = "sip:100@127.0.0.1";
    AccId acc = INVALID_ID;
    EXPECT_EQ(acc_add(cfg, false, &acc), E_NOT_INITIALIZED);
    ASSERT_EQ(create(), SUCCESS);
    // start between create and init is refused as well; init then succeeds once, and a second call
    // is E_INVALID_OP.
    EXPECT_EQ(start(), E_NOT_INITIALIZED);
    ASSERT_EQ(init_quietly(), SUCCESS);
    EXPECT_EQ(init_quietly(), E_INVALID_OP);
}

TEST_F(LifecycleTest, InitStartsTheLogFileAfreshAndPerrorWritesToIt) {
    const std::string log_file = (folder_ / "engine.log").string();
    // Stale content that init must remove when it opens the log file.
    std::ofstream(log_file) << "left from the last run\n";
    ASSERT_EQ(create(), SUCCESS);
    ASSERT_EQ(init_quietly(log_file), SUCCESS);
    perror("main_dlg", "Error initializing pjsua", E_INVALID_ARG);
    std::stringstream text;
    text << std::ifstream(log_file).rdbuf();
    EXPECT_EQ(text.str().find("left from the last run"), std::string::npos);
    // The leading spaces are part of the expected format: the sender name is padded before the
    // text.
    EXPECT_NE(text.str().find("      main_dlg Error initializing pjsua: Invalid argument [status=70004]\n"),
              std::string::npos)
        << text.str();
}

TEST_F(LifecycleTest, ATakenPortIsReportedSoTheCallerCanTryAnother) {
    // The socket keeps the port bound through both transport_create calls and is closed only at
    // the end.
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    const unsigned taken = bind_loopback_udp(holder);
    ASSERT_NE(taken, 0u);

    ASSERT_EQ(create(), SUCCESS);
    ASSERT_EQ(init_quietly(), SUCCESS);
    TransportConfig cfg;
    transport_config_default(&cfg);
    cfg.bound_addr = "127.0.0.1";
    cfg.port = taken;
    EXPECT_EQ(transport_create(TransportType::UDP, cfg, nullptr), E_ADDR_IN_USE);
    // Pins the numeric value a caller sees, not only the name.
    EXPECT_EQ(E_ADDR_IN_USE, 130048);
    // Port 0 lets the system pick a free port, which transport_port then reports as nonzero.
    cfg.port = 0;
    EXPECT_EQ(transport_create(TransportType::UDP, cfg, nullptr), SUCCESS);
    EXPECT_NE(transport_port(), 0u);
    close(holder);
}

}  // namespace
}  // namespace sua::test
