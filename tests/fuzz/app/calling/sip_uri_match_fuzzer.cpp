// The To of an exchange's INVITE decides whether a call is the intercom call: any text must
// compare without harm, and a text always names the same URI as itself once it parses.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/calling/sip_uri_match.h"

using namespace app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t half = text.size() / 2;
    const std::string first = text.substr(0, half);
    const std::string second = text.substr(half);
    if (SameSipUri(first, second) != SameSipUri(second, first)) std::abort();
    if (SameSipUri(text, "<sip:100@127.0.0.1:5070>") && !SameSipUri(text, text)) std::abort();
    return 0;
}
