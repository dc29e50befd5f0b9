#pragma once
// Where the system's own PowerShell modules lie.
#include <string>

namespace velmar::platform {

// The system's PowerShell module folders, as the module path lists them (UTF-8), taken from the
// system itself and never from environment variables, which the user sets. Windows: Windows
// PowerShell's own folder under the system directory, then the machine-wide one under Program
// Files. POSIX: PowerShell's machine-wide folder.
std::string system_module_path();

}  // namespace velmar::platform
