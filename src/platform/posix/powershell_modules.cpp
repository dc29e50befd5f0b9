/*
 * The system-wide PowerShell module folder here is a fixed path.
 */
#include "platform/powershell_modules.hpp"

namespace velmar::platform {

std::string system_module_path() {
    return "/usr/local/share/powershell/Modules";
}

}  // namespace velmar::platform
