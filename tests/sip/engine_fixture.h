// Brings the engine up on 127.0.0.1 with an ephemeral port and takes it down again.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "sua/sua.h"

namespace sua::test {

// Registration reports, collected from the engine thread.
class RegReports {
public:
    void add(AccId acc) {
        std::lock_guard<std::mutex> hold(lock_);
        accounts_.push_back(acc);
        changed_.notify_all();
    }
    // Waits until there are at least n reports.
    bool wait_for(size_t n, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, limit, [&] { return accounts_.size() >= n; });
    }
    size_t count() {
        std::lock_guard<std::mutex> hold(lock_);
        return accounts_.size();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<AccId> accounts_;
};

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(create(), SUCCESS);
        Config config;
        config_default(&config);
        config.user_agent = "KORVAN-QLX";
        config.cb.on_reg_state = [this](AccId acc) {
            if (on_report) on_report();
            reports.add(acc);
        };
        LoggingConfig logging;
        logging_config_default(&logging);
        logging.console_level = 0;
        logging.level = 0;
        ASSERT_EQ(init(&config, &logging, nullptr), SUCCESS);
        TransportConfig transport;
        transport_config_default(&transport);
        transport.port = 0;
        transport.bound_addr = "127.0.0.1";
        ASSERT_EQ(transport_create(TransportType::UDP, transport, nullptr), SUCCESS);
        ASSERT_EQ(set_null_snd_dev(), SUCCESS);
        ASSERT_EQ(start(), SUCCESS);
        port = transport_port();
    }
    void TearDown() override { destroy(); }

    RegReports reports;
    std::function<void()> on_report;  // runs inside the registration callback
    unsigned port = 0;
};

}  // namespace sua::test
