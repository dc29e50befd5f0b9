#pragma once
// The program's own icon as the window icon.
#include <cstdint>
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

}  // namespace velmar::platform
