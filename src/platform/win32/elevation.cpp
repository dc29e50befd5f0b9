#include "platform/elevation.hpp"

#include <windows.h>
// After windows.h, which it builds on.
#include <shlobj.h>

namespace velmar::platform {

bool is_admin() {
    return IsUserAnAdmin() != FALSE;
}

bool elevated_over_user() {
    return is_admin();
}

}  // namespace velmar::platform
