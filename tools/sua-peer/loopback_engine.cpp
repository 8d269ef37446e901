#include "tools/sua-peer/loopback_engine.h"

namespace sua_peer {

bool start_loopback_engine(const sua::Config& config, unsigned sip_port, unsigned rtp_port) {
    sua::LoggingConfig logging;
    sua::logging_config_default(&logging);
    logging.level = 0;
    logging.console_level = 0;
    if (sua::init(&config, &logging, nullptr) != sua::SUCCESS) return false;
    sua::TransportConfig transport;
    sua::transport_config_default(&transport);
    transport.bound_addr = "127.0.0.1";
    transport.port = sip_port;
    if (sua::transport_create(sua::TransportType::UDP, transport, nullptr) != sua::SUCCESS) return false;
    transport.port = rtp_port;
    if (sua::media_transports_create(transport) != sua::SUCCESS) return false;
    sua::set_null_snd_dev();
    return sua::start() == sua::SUCCESS;
}

}  // namespace sua_peer
