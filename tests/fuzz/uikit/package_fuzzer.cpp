// A skin package file: the zip reader and the picture decoder on what it holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "uikit/image.h"
#include "uikit/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    uikit::DecodeImage(bytes, 0xFFFF00FFu);
    if (auto package = uikit::ResourcePackage::OpenMemory(bytes)) {
        for (const char* entry : {"duilib.xml", "a.png", "a.bmp"}) {
            if (auto content = package->Read(entry)) uikit::DecodeImage(*content, std::nullopt);
        }
    }
    return 0;
}
