#include "tools/sua-peer/peer_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sua_peer {
namespace {

const char kUsage[] =
    "usage: sua-peer [--port N] [--rtp-port N] [--user NAME] [--password TEXT]\n"
    "                [--registrar sip:HOST:PORT] [--auto-answer CODE] [--tone HZ]\n"
    "                [--detect HZ] [--codec NAME=PRIORITY]...\n"
    "Commands on stdin: call URI | answer ID CODE | hangup ID | hangup_all | hold ID |\n"
    "                   unhold ID | dtmf ID DIGITS | info ID | quit\n";

bool to_unsigned(const char* text, unsigned* value) {
    char* end = nullptr;
    const unsigned long number = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || number > 65535) return false;
    *value = static_cast<unsigned>(number);
    return true;
}

bool parse_codec(const char* text, PeerOptions& options) {
    const char* equals = std::strchr(text, '=');
    unsigned priority = 0;
    if (!equals || !to_unsigned(equals + 1, &priority) || priority > 255) return false;
    options.codec_priorities.emplace_back(std::string(text, equals), static_cast<int>(priority));
    return true;
}

bool apply(const char* name, const char* value, PeerOptions& options) {
    unsigned number = 0;
    if (!std::strcmp(name, "--port")) return to_unsigned(value, &options.sip_port);
    if (!std::strcmp(name, "--rtp-port")) return to_unsigned(value, &options.rtp_port);
    if (!std::strcmp(name, "--auto-answer")) return to_unsigned(value, &options.auto_answer);
    if (!std::strcmp(name, "--user")) return (options.user = value), true;
    if (!std::strcmp(name, "--password")) return (options.password = value), true;
    if (!std::strcmp(name, "--registrar")) return (options.registrar = value), true;
    if (!std::strcmp(name, "--codec")) return parse_codec(value, options);
    if (!std::strcmp(name, "--tone") && to_unsigned(value, &number)) {
        options.tone_hz = number;
        return true;
    }
    if (!std::strcmp(name, "--detect") && to_unsigned(value, &number)) {
        options.detect_hz = number;
        return true;
    }
    return false;
}

}  // namespace

std::optional<PeerOptions> parse_options(int argc, char** argv) {
    PeerOptions options;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc || !apply(argv[i], argv[i + 1], options)) {
            std::fputs(kUsage, stderr);
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace sua_peer
