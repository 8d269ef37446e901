// Feeds the fuzz input to the SIP receive path as one datagram: length checks, CR LF
// skipping, deciphering, parsing, transaction matching and the answering of requests.
// No transport is open, so nothing leaves the process. Once the timers of its transactions
// have run, nothing of an input may be left alive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sipstack/crypto/sipcpe_crypto.h"
#include "sua/log.h"
#include "sua/sip/cipher_attachment.h"
#include "sua/sip/endpoint.h"
#include "sua/sua.h"

namespace {

void init_once() {
    static bool done = false;
    if (done) return;
    done = true;
    sua::LogSettings silent;
    silent.level = 0;
    silent.console_level = 0;
    sua::configure_log(silent);
    sua::sip::cipher_init();
    sipcpe_crypto_add_entry(5, "1", "k3yk3yk3y");
    sua::sip::Endpoint::instance().init(sua::sip::EndpointSettings{"KORVAN-QLX", true});
    std::atexit([] { sua::sip::Endpoint::instance().shutdown(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    init_once();
    if (size > sua::MAX_PACKET_LEN) return 0;  // the transport reads no more than this
    std::vector<char> datagram(data, data + size);
    datagram.push_back('\0');
    sua::sip::Endpoint& endpoint = sua::sip::Endpoint::instance();
    endpoint.handle_datagram(datagram.data(), size, sua::sip::Peer{"127.0.0.1", 5070});
    // Each round moves a transaction one timer on (a retransmission, then its end).
    for (int round = 0; round < 4 && endpoint.transaction_count() > 0; ++round)
        endpoint.expire_transaction_timers();
    if (endpoint.transaction_count() != 0) std::abort();
    return 0;
}
