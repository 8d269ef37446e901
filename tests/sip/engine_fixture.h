// Brings the engine up on 127.0.0.1 with an ephemeral port and takes it down again.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "sua/sua.h"
#include "tests/sip/loopback_engine.h"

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
        ASSERT_NO_FATAL_FAILURE(start_loopback_engine(config));
        port = transport_port();
    }
    void TearDown() override { destroy(); }

    RegReports reports;
    std::function<void()> on_report;  // runs inside the registration callback
    unsigned port = 0;
};

}  // namespace sua::test
