// Deciphers the fuzz input as a received datagram, in place and into a second buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sipstack/crypto/sipcpe_crypto.h"
#include "sua/log.h"

namespace {

// Index 0 (c0, built in), 1 (c1, odd key), 2 (c0) and 0x7fffffff (c1, shortest key).
void init_table_once() {
    static bool done = false;
    if (done) return;
    done = true;
    sua::LogSettings settings;
    settings.console_level = 0;
    sua::configure_log(settings);
    sua::set_log_sink([](int, const std::string&) {});
    sipcpe_crypto_set_log(sua::log_vwrite);
    sipcpe_crypto_init(nullptr);
    sipcpe_crypto_add_entry(1, "1", "halfkeyXYZ1");
    sipcpe_crypto_add_entry(2, "0", "deadbeef");
    sipcpe_crypto_add_entry(0x7fffffff, "1", "ab");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    init_table_once();
    if (size > 65535) return 0;  // larger than any datagram
    // The receive path hands over a NUL-terminated packet.
    std::vector<char> packet(data, data + size);
    packet.push_back('\0');
    int32_t len = static_cast<int32_t>(size);

    sipcpe_crypto_has_marker(packet.data());
    std::vector<char> message(size + 1);
    int32_t message_len = 0;
    sipcpe_crypto_decrypt(message.data(), &message_len, packet.data(), &len);
    sipcpe_crypto_decrypt(nullptr, nullptr, packet.data(), &len);
    return 0;
}
