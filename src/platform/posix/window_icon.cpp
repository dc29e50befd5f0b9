// POSIX executables carry no icon resources: the shell supplies its window icon itself.
#include "platform/window_icon.hpp"

namespace velmar::platform {

Outcome<RgbaImage> default_window_icon() {
    return Outcome<RgbaImage>::fail("this platform keeps no icon inside the executable");
}

}  // namespace velmar::platform
