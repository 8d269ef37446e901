// The engine as the benchmarks run it: no log, SIP over UDP on 127.0.0.1 at a port the system
// picks, RTP from rtp_port, the null sound device and one account.
#pragma once

#include <atomic>
#include <string>

#include "sua/sua.h"

namespace bench {

class LoopbackEngine {
public:
    explicit LoopbackEngine(unsigned rtp_port) {
        sua::create();
        sua::Config config;
        sua::config_default(&config);
        config.cb.on_incoming_call = [this](sua::AccId, sua::CallId call) { last_incoming_call = call; };
        sua::LoggingConfig logging;
        sua::logging_config_default(&logging);
        logging.level = 0;
        logging.console_level = 0;
        logging.msg_logging = false;
        sua::init(&config, &logging, nullptr);
        sua::TransportConfig transport;
        sua::transport_config_default(&transport);
        transport.port = 0;
        transport.bound_addr = "127.0.0.1";
        sua::transport_create(sua::TransportType::UDP, transport, nullptr);
        transport.port = rtp_port;
        sua::media_transports_create(transport);
        sua::set_null_snd_dev();
        sua::start();
        port = sua::transport_port();
        sua::AccConfig account;
        sua::acc_config_default(&account);
        account.id = "sip:100@127.0.0.1:" + std::to_string(port);
        sua::acc_add(account, true, &acc);
    }
    ~LoopbackEngine() { sua::destroy(); }
    LoopbackEngine(const LoopbackEngine&) = delete;
    LoopbackEngine& operator=(const LoopbackEngine&) = delete;

    unsigned port = 0;
    sua::AccId acc = sua::INVALID_ID;
    // Call ids carry a generation: the id of the call that came in last, as the engine told it.
    std::atomic<sua::CallId> last_incoming_call{sua::INVALID_ID};
};

}  // namespace bench
