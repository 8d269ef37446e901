// A name lookup for the engine that answers only once the test opens it, like a resolver
// that never answers; every name resolves to 127.0.0.1 then.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sua/sip/endpoint.h"

namespace sua::test {

class HeldLookup {
public:
    HeldLookup() : gate_(std::make_shared<Gate>()) {
        sip::Endpoint::instance().set_name_lookup([gate = gate_](const std::string& host) {
            std::unique_lock<std::mutex> hold(gate->lock);
            gate->asked.push_back(host);
            gate->changed.notify_all();
            gate->changed.wait(hold, [&] { return gate->open; });
            return std::optional<std::string>("127.0.0.1");
        });
    }
    ~HeldLookup() {
        open();
        sip::Endpoint::instance().set_name_lookup(nullptr);
    }
    void open() {
        std::lock_guard<std::mutex> hold(gate_->lock);
        gate_->open = true;
        gate_->changed.notify_all();
    }
    std::vector<std::string> asked() {
        std::lock_guard<std::mutex> hold(gate_->lock);
        return gate_->asked;
    }
    // The names asked for, once at least one was (the lookup runs on a thread of its own).
    std::vector<std::string> wait_asked() {
        std::unique_lock<std::mutex> hold(gate_->lock);
        gate_->changed.wait_for(hold, std::chrono::seconds(3), [&] { return !gate_->asked.empty(); });
        return gate_->asked;
    }

private:
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool open = false;
        std::vector<std::string> asked;
    };
    std::shared_ptr<Gate> gate_;
};

}  // namespace sua::test
