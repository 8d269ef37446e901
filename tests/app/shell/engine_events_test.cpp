#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/shell/engine_events.h"
#include "app/phone_tables.h"
#include "uikit/kit.h"

namespace {

using namespace app;

class EngineEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(uikit::InitUiKit(uikit::BackendKind::kHeadless));
        ResumeEngineEvents();
    }
    void TearDown() override {
        g_services = {};
        uikit::ShutdownUiKit();
    }
};

TEST_F(EngineEventsTest, ReportsRunOnTheGuiThreadInTheOrderTheEngineGaveThem) {
    std::vector<int> seen;
    const std::thread::id gui = std::this_thread::get_id();
    bool all_on_gui = true;
    g_services.engine_events.reg_state = [&](const sua::AccInfo& info) {
        all_on_gui = all_on_gui && std::this_thread::get_id() == gui;
        seen.push_back(info.id);
    };
    g_services.engine_events.dtmf_digit = [&](sua::CallId call, int) { seen.push_back(1000 + call); };
    const sua::Callbacks callbacks = QueuedEngineCallbacks();
    std::thread engine([&] {
        for (int i = 0; i < 50; ++i) {
            callbacks.on_reg_state(i);
            if (i % 10 == 0) callbacks.on_dtmf_digit(i, '5');
        }
    });
    engine.join();
    EXPECT_TRUE(seen.empty());  // nothing runs inside the engine's thread
    uikit::RunPostedWork();
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i) {
        expected.push_back(i);
        if (i % 10 == 0) expected.push_back(1000 + i);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(all_on_gui);
}

TEST_F(EngineEventsTest, ReportsQueuedBeforeTheStopNeverRun) {
    int runs = 0;
    g_services.engine_events.reg_state = [&](const sua::AccInfo&) { ++runs; };
    const sua::Callbacks callbacks = QueuedEngineCallbacks();
    callbacks.on_reg_state(1);
    StopEngineEvents();
    callbacks.on_reg_state(2);
    uikit::RunPostedWork();
    EXPECT_EQ(runs, 0);
}

}  // namespace
