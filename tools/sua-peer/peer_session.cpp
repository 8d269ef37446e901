#include "tools/sua-peer/peer_session.h"

#include <cstdio>
#include <sstream>

#include "tools/sua-peer/loopback_engine.h"

namespace sua_peer {
namespace {

std::string format_status(sua::Status status) { return "error " + std::to_string(status); }

}  // namespace

bool PeerSession::start() {
    if (sua::create() != sua::SUCCESS) return false;
    sua::Config config;
    sua::config_default(&config);
    config.user_agent = "sua-peer";
    config.cb.on_incoming_call = [this](sua::AccId, sua::CallId call) { on_incoming_call(call); };
    config.cb.on_call_state = [this](sua::CallId call) { on_call_state(call); };
    config.cb.on_call_media_state = [this](sua::CallId call) { on_call_media_state(call); };
    config.cb.on_dtmf_digit = [this](sua::CallId call, int digit) {
        print("dtmf " + std::to_string(call) + " " + std::string(1, static_cast<char>(digit)));
    };
    if (!start_loopback_engine(config, options_.sip_port, options_.rtp_port)) return false;
    for (const auto& [name, priority] : options_.codec_priorities) {
        sua::codec_set_priority(name, static_cast<uint8_t>(priority));
    }
    sua::AccConfig account;
    sua::acc_config_default(&account);
    account.id = "sip:" + options_.user + "@127.0.0.1:" + std::to_string(sua::transport_port());
    account.reg_uri = options_.registrar;
    if (!options_.password.empty()) {
        account.cred_info.push_back({"*", "digest", options_.user, 0, options_.password});
    }
    if (sua::acc_add(account, true, &acc_) != sua::SUCCESS) return false;
    if (options_.tone_hz > 0) {
        tone_ = std::make_unique<ToneSource>(options_.tone_hz);
        sua::conf_add_port(tone_.get(), &tone_slot_);
    }
    print("ready " + std::to_string(sua::transport_port()));
    return true;
}

void PeerSession::stop() {
    sua::destroy();
    std::lock_guard<std::mutex> hold(ports_lock_);
    detectors_.clear();
    tone_.reset();
}

void PeerSession::print(const std::string& line) {
    std::lock_guard<std::mutex> hold(output_lock_);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void PeerSession::on_incoming_call(sua::CallId call) {
    sua::CallInfo info;
    sua::call_get_info(call, &info);
    print("incoming " + std::to_string(call) + " " + info.remote_info);
    if (options_.auto_answer != 0) sua::call_answer(call, options_.auto_answer);
}

void PeerSession::on_call_state(sua::CallId call) {
    sua::CallInfo info;
    if (sua::call_get_info(call, &info) != sua::SUCCESS) return;
    print("state " + std::to_string(call) + " " + std::to_string(info.state) + " " +
          std::to_string(info.last_status));
    if (info.state == sua::INV_STATE_DISCONNECTED) drop_detector(call);
}

void PeerSession::on_call_media_state(sua::CallId call) {
    sua::CallInfo info;
    if (sua::call_get_info(call, &info) != sua::SUCCESS) return;
    print("media " + std::to_string(call) + " " + std::to_string(info.media_status) + " " +
          info.codec);
    if (info.media_status == sua::CALL_MEDIA_ACTIVE) connect_tones(call, info.conf_slot);
}

void PeerSession::connect_tones(sua::CallId call, sua::ConfSlot slot) {
    if (tone_slot_ != sua::INVALID_ID) sua::conf_connect(tone_slot_, slot);
    if (options_.detect_hz <= 0) return;
    std::lock_guard<std::mutex> hold(ports_lock_);
    Detector& detector = detectors_[call];
    if (!detector.port) {
        const double hz = options_.detect_hz;
        detector.port = std::make_unique<ToneDetector>(hz, [this, call, hz] {
            print("tone " + std::to_string(call) + " " + std::to_string(static_cast<int>(hz)));
        });
        sua::conf_add_port(detector.port.get(), &detector.slot);
    }
    sua::conf_connect(slot, detector.slot);
}

void PeerSession::drop_detector(sua::CallId call) {
    std::lock_guard<std::mutex> hold(ports_lock_);
    auto found = detectors_.find(call);
    if (found == detectors_.end()) return;
    sua::conf_remove_port(found->second.slot);
    detectors_.erase(found);
}

bool PeerSession::run_command(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    sua::CallId call = sua::INVALID_ID;
    sua::Status status = sua::SUCCESS;
    if (command == "quit") return false;
    if (command == "call") {
        std::string uri;
        words >> uri;
        status = sua::call_make_call(acc_, uri, 0, nullptr, &call);
        print(status == sua::SUCCESS ? "placed " + std::to_string(call) : format_status(status));
        return true;
    }
    if (command == "hangup_all") {
        sua::call_hangup_all();
        return true;
    }
    words >> call;
    if (command == "answer") {
        unsigned code = 200;
        words >> code;
        status = sua::call_answer(call, code);
    } else if (command == "hangup") {
        status = sua::call_hangup(call, 0);
    } else if (command == "hold") {
        status = sua::call_set_hold(call);
    } else if (command == "unhold") {
        status = sua::call_reinvite(call, true);
    } else if (command == "dtmf") {
        std::string digits;
        words >> digits;
        status = sua::call_dial_dtmf(call, digits);
    } else if (command == "info") {
        sua::CallInfo info;
        status = sua::call_get_info(call, &info);
        if (status == sua::SUCCESS) {
            print("info " + std::to_string(call) + " " + std::to_string(info.state) + " " +
                  std::to_string(info.media_status) + " local=" + info.local_info +
                  " remote=" + info.remote_info);
            return true;
        }
    } else {
        status = sua::E_INVALID_ARG;
    }
    print(status == sua::SUCCESS ? "ok" : format_status(status));
    return true;
}

}  // namespace sua_peer
