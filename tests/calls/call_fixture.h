// The engine on 127.0.0.1 with one account, the null sound device and RTP from a port range of
// its own, recording every call report.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sua/sua.h"
#include "tests/sip/loopback_engine.h"

namespace sua::test {

struct CallReport {
    enum Kind { Incoming, State, Media } kind;
    CallId call;
    InvState state;
    int last_status;
    CallMediaStatus media;
};

class CallReports {
public:
    void add(CallReport::Kind kind, CallId call) {
        CallInfo info;
        call_get_info(call, &info);
        std::lock_guard<std::mutex> hold(lock_);
        reports_.push_back({kind, call, info.state, info.last_status, info.media_status});
        changed_.notify_all();
    }
    // Waits for a report that the predicate accepts; returns it (call -1 after the wait).
    CallReport wait_for(const std::function<bool(const CallReport&)>& wanted,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        std::unique_lock<std::mutex> hold(lock_);
        CallReport found{CallReport::State, INVALID_ID, INV_STATE_NULL, 0, CALL_MEDIA_NONE};
        changed_.wait_for(hold, limit, [&] {
            for (const auto& report : reports_) {
                if (wanted(report)) {
                    found = report;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    CallReport wait_state(CallId call, InvState state) {
        return wait_for([=](const CallReport& r) {
            return r.kind == CallReport::State && r.call == call && r.state == state;
        });
    }
    CallReport wait_media(CallId call, CallMediaStatus media) {
        return wait_for([=](const CallReport& r) {
            return r.kind == CallReport::Media && r.call == call && r.media == media;
        });
    }
    CallId wait_incoming() {
        return wait_for([](const CallReport& r) { return r.kind == CallReport::Incoming; }).call;
    }
    std::vector<CallReport> all() {
        std::lock_guard<std::mutex> hold(lock_);
        return reports_;
    }
    void clear() {
        std::lock_guard<std::mutex> hold(lock_);
        reports_.clear();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<CallReport> reports_;
};

class CallFixture : public ::testing::Test {
protected:
    // Each test program passes a first RTP port of its own so parallel runs never collide.
    explicit CallFixture(unsigned rtp_port) : rtp_port_(rtp_port) {}

    void SetUp() override {
        ASSERT_EQ(create(), SUCCESS);
        Config config;
        config_default(&config);
        config.user_agent = "KORVAN-QLX";
        config.cb.on_incoming_call = [this](AccId, CallId call) {
            reports.add(CallReport::Incoming, call);
        };
        config.cb.on_call_state = [this](CallId call) { reports.add(CallReport::State, call); };
        config.cb.on_call_media_state = [this](CallId call) {
            reports.add(CallReport::Media, call);
        };
        ASSERT_NO_FATAL_FAILURE(start_loopback_engine(config, rtp_port_));
        port = transport_port();
        AccConfig account;
        acc_config_default(&account);
        account.id = "sip:100@127.0.0.1:" + std::to_string(port);
        account.cred_info.push_back({"*", "digest", "100", 0, "secret"});
        ASSERT_EQ(acc_add(account, true, &acc), SUCCESS);
    }
    void TearDown() override { destroy(); }

    CallReports reports;
    unsigned port = 0;
    AccId acc = INVALID_ID;

private:
    unsigned rtp_port_;
};

}  // namespace sua::test
