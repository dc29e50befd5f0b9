#pragma once
// The program's own icon as the window icon, and the pixel work of turning it into RGBA.
#include <cstdint>
#include <span>
#include <vector>

#include "util/outcome.hpp"

namespace velmar::platform {

// Resource id of the application icon group.
constexpr int kAppIconId = 32512;

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // red, green, blue, alpha; rows top to bottom
};

// The executable's icon 32512 at the system's large-icon size, as RGBA. An error when the
// program carries no such icon or it cannot be read; the window then simply has no icon of its
// own, so callers drop the message.
Outcome<RgbaImage> default_window_icon();

// A large-icon metric as the loader uses it: anything below 1 stands for 32.
int icon_size_or_default(int metric);

// Turns an icon's 32-bit colour pixels (blue, green, red, alpha) into RGBA. When no colour pixel
// carries alpha, alpha comes from the mask (32-bit pixels too): 255 where the mask pixel is 0
// (black), 0 where it is set; colour pixels without a mask pixel stay opaque. Trailing bytes
// that make no whole pixel are dropped.
std::vector<std::uint8_t> icon_pixels_to_rgba(std::span<const std::uint8_t> color_bgra,
                                              std::span<const std::uint8_t> mask_bgra);

}  // namespace velmar::platform
