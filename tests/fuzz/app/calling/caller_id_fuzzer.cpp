// The caller's number and name come from the INVITE of anyone who calls; the number may
// later be dialled again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/calling/caller_id.h"
#include "app/calling/dialling.h"

using namespace app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The Contact, then on the next line the remote party.
    const size_t newline = text.find('\n');
    const std::string contact = text.substr(0, newline);
    const std::string party = newline == std::string::npos ? text : text.substr(newline + 1);
    const std::string number = CallerNumber(contact, party);
    const std::string name = CallerName(text);
    if (number.size() > kCallerTextMaxBytes || name.size() > kCallerTextMaxBytes) std::abort();
    if (number.find('@') != std::string::npos || name.find('"') != std::string::npos) std::abort();
    // Redialling it keeps one at sign, the one before the registrar.
    const std::string destination = DialDestination(number + text, "127.0.0.1:5060");
    if (destination.find('@') != destination.rfind('@')) std::abort();
    return 0;
}
