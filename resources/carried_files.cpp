/*
 * Exposes the three files embedded in the executable as read-only byte spans. Each span runs from
 * a begin symbol to its end symbol, both defined in carried_files.S, so its length is end minus
 * begin and nothing is copied.
 */
#include "resources/carried_files.h"

// Bounds of the embedded files, defined by carried_files.S.
extern "C" {
extern const unsigned char korvan_ring_tone_begin[], korvan_ring_tone_end[];
extern const unsigned char korvan_database_template_begin[], korvan_database_template_end[];
extern const unsigned char korvan_skin_package_begin[], korvan_skin_package_end[];
}

namespace resources {

std::span<const unsigned char> ring_tone() {
    return {korvan_ring_tone_begin, korvan_ring_tone_end};
}

std::span<const unsigned char> database_template() {
    return {korvan_database_template_begin, korvan_database_template_end};
}

std::span<const unsigned char> skin_package() {
    return {korvan_skin_package_begin, korvan_skin_package_end};
}

}  // namespace resources
