#pragma once
// The pixel work of the window icon, on plain bytes so it can be checked on its own.
#include <cstdint>
#include <span>
#include <vector>

namespace velmar::platform::win32 {

// A large-icon metric as the loader uses it: anything below 1 stands for 32.
int icon_size_or_default(int metric);

// Turns an icon's 32-bit colour pixels (blue, green, red, alpha) into RGBA. When no colour pixel
// carries alpha, alpha comes from the mask (32-bit pixels too): 255 where the mask pixel is 0
// (black), 0 where it is set; colour pixels without a mask pixel stay opaque. Trailing bytes
// that make no whole pixel are dropped.
std::vector<std::uint8_t> icon_pixels_to_rgba(std::span<const std::uint8_t> color_bgra,
                                              std::span<const std::uint8_t> mask_bgra);

}  // namespace velmar::platform::win32
