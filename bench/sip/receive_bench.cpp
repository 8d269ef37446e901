// The receive path for a typical 200 OK to REGISTER, enciphered: decipher, parse and find
// its client transaction. The counter "vs_parse" is its cost over osip2's bare parse of the
// same plain message, measured in the same run.
#include <benchmark/benchmark.h>
#include <osipparser2/osip_parser.h>

#include <chrono>
#include <string>
#include <vector>

#include "sua/log.h"
#include "sua/sip/cipher_attachment.h"
#include "sua/sip/wire_codec.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kRegister =
    "REGISTER sip:100@192.168.1.20:5060 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 192.168.1.35:8200;rport;branch=z9hG4bK5d3b1a90c7e24f6e8a41b2c3\r\n"
    "Max-Forwards: 70\r\n"
    "From: <sip:100@192.168.1.20:5060>;tag=8f1e2d3c4b5a6978\r\n"
    "To: <sip:100@192.168.1.20:5060>\r\n"
    "Call-ID: 4fa7c2d19e8b4c03a6f1d2e3b4c5a697\r\n"
    "CSeq: 2 REGISTER\r\n"
    "Contact: <sip:100@192.168.1.35:8200>\r\n"
    "Expires: 300\r\n"
    "User-Agent: KORVAN-QLX\r\n"
    "Content-Length: 0\r\n\r\n";

const std::string kOk =
    "SIP/2.0 200 OK\r\n"
    "Via: SIP/2.0/UDP 192.168.1.35:8200;rport=8200;branch=z9hG4bK5d3b1a90c7e24f6e8a41b2c3;received=192.168.1.35\r\n"
    "From: <sip:100@192.168.1.20:5060>;tag=8f1e2d3c4b5a6978\r\n"
    "To: <sip:100@192.168.1.20:5060>;tag=as6b2f1c0d\r\n"
    "Call-ID: 4fa7c2d19e8b4c03a6f1d2e3b4c5a697\r\n"
    "CSeq: 2 REGISTER\r\n"
    "Contact: <sip:100@192.168.1.35:8200>;expires=300\r\n"
    "Expires: 300\r\n"
    "Server: exchange\r\n"
    "Date: Sat, 12 Dec 2026 15:00:00 GMT\r\n"
    "Content-Length: 0\r\n\r\n";

std::string enciphered(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.resize(text.size() + 15);
    const size_t length = sua::sip::cipher_encrypt_in_place(buffer.data(), text.size());
    return std::string(buffer.data(), length);
}

double bare_parse_seconds(benchmark::IterationCount iterations) {
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i) {
        osip_message_t* message = nullptr;
        osip_message_init(&message);
        osip_message_parse(message, kOk.data(), kOk.size());
        benchmark::DoNotOptimize(message);
        osip_message_free(message);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ReceiveOk(benchmark::State& state) {
    sua::LogSettings silent;
    silent.level = 0;
    silent.console_level = 0;
    sua::configure_log(silent);
    sua::sip::cipher_init();
    osip_t* osip = nullptr;
    osip_init(&osip);
    osip_message_t* request = nullptr;
    osip_message_init(&request);
    osip_message_parse(request, kRegister.data(), kRegister.size());
    osip_transaction_t* transaction = nullptr;
    osip_transaction_init(&transaction, NICT, osip, request);

    const std::string datagram = enciphered(kOk);
    std::vector<char> buffer(datagram.size() + 1);
    const auto start = Clock::now();
    for (auto _ : state) {
        std::copy(datagram.begin(), datagram.end(), buffer.begin());
        sua::sip::Decoded decoded = sua::sip::decode_datagram(buffer.data(), datagram.size());
        osip_transaction_t* found = osip_transaction_find(&osip->osip_nict_transactions, decoded.event);
        if (found != transaction) state.SkipWithError("the response did not match its transaction");
        osip_event_free(decoded.event);
    }
    const double path = std::chrono::duration<double>(Clock::now() - start).count();
    const double reference = bare_parse_seconds(state.iterations());
    state.counters["vs_parse"] = reference > 0 ? path / reference : 0;

    osip_remove_transaction(osip, transaction);
    osip_transaction_free(transaction);
    osip_message_free(request);
    osip_release(osip);
    sua::reset_log();
}

BENCHMARK(BM_ReceiveOk);

}  // namespace

BENCHMARK_MAIN();
