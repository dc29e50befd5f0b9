/*
 * Converts icon bitmap data from BGRA to RGBA. Transparency comes from the alpha channel when any
 * pixel has a nonzero alpha, and from the mask bitmap otherwise. Trailing bytes short of a whole
 * pixel are dropped.
 */
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/win32/icon_pixels.hpp"

namespace velmar::platform::win32 {

int icon_size_or_default(int metric) {
    // A zero or negative system metric falls back to 32 pixels.
    return metric < 1 ? 32 : metric;
}

std::vector<std::uint8_t> icon_pixels_to_rgba(std::span<const std::uint8_t> color_bgra,
                                              std::span<const std::uint8_t> mask_bgra) {
    const std::size_t count = color_bgra.size() / 4;
    std::vector<std::uint8_t> out(color_bgra.begin(), color_bgra.begin() + count * 4);

    bool has_alpha = false;
    for (std::size_t i = 0; i < count && !has_alpha; ++i) has_alpha = out[i * 4 + 3] != 0;

    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* px = &out[i * 4];
        if (!has_alpha) {
            // Icons drawn before alpha channels existed mark their transparent pixels in the mask.
            bool masked = false;
            if ((i + 1) * 4 <= mask_bgra.size()) {
                const std::uint8_t* m = &mask_bgra[i * 4];
                // A mask pixel with any nonzero byte marks the pixel transparent; pixels past the
                // mask's end stay opaque.
                masked = (m[0] | m[1] | m[2] | m[3]) != 0;
            }
            px[3] = masked ? 0 : 255;
        }
        std::swap(px[0], px[2]);
    }
    return out;
}

}  // namespace velmar::platform::win32
