// The peer's engine, its account, its tone ports and its line protocol: commands on stdin,
// events on stdout, one a line.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tools/sua-peer/peer_options.h"
#include "tools/sua-peer/tone_ports.h"

namespace sua_peer {

class PeerSession {
public:
    explicit PeerSession(const PeerOptions& options) : options_(options) {}
    // Brings the engine up; prints "ready <sip port>" on success.
    bool start();
    // Runs one command line; false for "quit".
    bool run_command(const std::string& line);
    void stop();

private:
    void print(const std::string& line);
    void on_incoming_call(sua::CallId call);
    void on_call_state(sua::CallId call);
    void on_call_media_state(sua::CallId call);
    void connect_tones(sua::CallId call, sua::ConfSlot slot);
    void drop_detector(sua::CallId call);

    PeerOptions options_;
    sua::AccId acc_ = sua::INVALID_ID;
    std::mutex output_lock_;
    std::mutex ports_lock_;  // never held while printing: detectors print from the bridge
    std::unique_ptr<ToneSource> tone_;
    sua::ConfSlot tone_slot_ = sua::INVALID_ID;
    struct Detector {
        std::unique_ptr<ToneDetector> port;
        sua::ConfSlot slot = sua::INVALID_ID;
    };
    std::map<sua::CallId, Detector> detectors_;
};

}  // namespace sua_peer
