#include "platform/elevation.hpp"

#include <windows.h>
#include <shlobj.h>

namespace velmar::platform {

bool is_admin() { return IsUserAnAdmin() != FALSE; }

}  // namespace velmar::platform
