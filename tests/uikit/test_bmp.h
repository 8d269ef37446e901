// Small BMP pictures made in memory for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace uikit::testing {

// A 24-bit BMP of the given pixels (0xRRGGBB), one row.
inline std::string Bmp(const std::vector<std::uint32_t>& pixels) {
    int width = static_cast<int>(pixels.size());
    int row = (width * 3 + 3) & ~3;
    std::string bmp(54 + row, '\0');
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, 1);
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, static_cast<std::uint32_t>(row));
    for (int x = 0; x < width; ++x) {
        bmp[54 + x * 3] = static_cast<char>(pixels[x] & 0xFF);
        bmp[54 + x * 3 + 1] = static_cast<char>((pixels[x] >> 8) & 0xFF);
        bmp[54 + x * 3 + 2] = static_cast<char>((pixels[x] >> 16) & 0xFF);
    }
    return bmp;
}

}  // namespace uikit::testing
