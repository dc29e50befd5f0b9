#pragma once
// What an elevated run takes from its environment, and what from the system.

#include <string>
#include <utility>
#include <vector>

namespace velmar::platform {

// Whether an elevated run starts its children with only the system's own variables of its
// environment. Windows: yes, since an elevated process carries the signed-in user's variables,
// which any program of that user can set. POSIX, the development shell: no, its children inherit
// everything (its tests run as root, and its fake PowerShell launcher needs HOME, XDG_* and
// VELMAR_FAKE_*).
bool narrows_elevated_environment();

// Where such a run takes the system's folders and the facts its report gives from, never from
// the user's variables: Windows PowerShell under the system directory; SystemRoot, windir,
// SystemDrive and ComSpec as the system itself names them (Windows expands paths of its own
// with these); a PATH of the system directory alone; and COMPUTERNAME, USERNAME and
// PROCESSOR_ARCHITECTURE (the machine's own, which the PowerShell under the system directory
// runs as) as the system answers them. POSIX: empty, unused.
std::string system_powershell_program();
std::vector<std::pair<std::string, std::string>> system_variables();

}  // namespace velmar::platform
