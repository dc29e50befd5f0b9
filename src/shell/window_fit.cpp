/*
 * Caps a wanted size and a minimum size, each side separately, to an area; an area side of zero or
 * below caps nothing.
 */
#include "shell/window_fit.hpp"

#include <algorithm>

namespace velmar::shell {

FittedSize fit_window(WindowSize wanted, WindowSize minimum, WindowSize area) {
    auto cap = [](int side, int room) { return room > 0 ? std::min(side, room) : side; };
    return {{cap(wanted.width, area.width), cap(wanted.height, area.height)},
            {cap(minimum.width, area.width), cap(minimum.height, area.height)}};
}

}  // namespace velmar::shell
