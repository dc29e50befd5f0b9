#include "platform/elevation.hpp"

#include <windows.h>
// After windows.h, which it builds on.
#include <shlobj.h>

namespace velmar::platform {

bool is_admin() {
    return IsUserAnAdmin() != FALSE;
}

}  // namespace velmar::platform
