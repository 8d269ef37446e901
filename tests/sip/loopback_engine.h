// The created engine brought up as the tests run it: no log, SIP over UDP on 127.0.0.1 at a
// port the system picks, RTP from rtp_port when one is given, no sound device.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "sua/sua.h"

namespace sua::test {

// Call through ASSERT_NO_FATAL_FAILURE: a failed step ends the caller's set-up too.
inline void start_loopback_engine(const Config& config, std::optional<unsigned> rtp_port = std::nullopt) {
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
    if (rtp_port) {
        transport.port = *rtp_port;
        ASSERT_EQ(media_transports_create(transport), SUCCESS);
    }
    ASSERT_EQ(set_null_snd_dev(), SUCCESS);
    ASSERT_EQ(start(), SUCCESS);
}

}  // namespace sua::test
