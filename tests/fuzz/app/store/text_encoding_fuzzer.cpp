// Stored 8-bit texts come from a database file anyone may have edited.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/store/text_encoding.h"

namespace {

using namespace app;

size_t Utf16Units(const std::string& valid_utf8) {
    size_t units = 0;
    for (unsigned char byte : valid_utf8) {
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t capacity = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string wide = AnsiToWide(text, capacity);
    // The result is valid UTF-8 (converting it again changes nothing) and within capacity.
    if (AnsiToUtf8(wide) != wide) std::abort();
    if (capacity > 0 && Utf16Units(wide) > capacity - 1) std::abort();

    const std::string cut = CutToBytes(text, capacity);
    if (cut.size() > capacity || text.compare(0, cut.size(), cut) != 0) std::abort();
    return 0;
}
