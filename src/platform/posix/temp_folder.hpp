#pragma once
// The POSIX form of protected_temp_folder, with the system's temporary folder given.
#include <string>

#include "util/outcome.hpp"

namespace velmar::platform::posix {

// protected_temp_folder with `system_temp` standing for /tmp. When the folder of root's own there
// ("velmar-root") is someone else's (a link, their folder), one of root's alone with a fresh name
// beside it serves: one a run made before, or a new one. Error: which folder was refused, and why.
Outcome<std::string> protected_temp_folder(const std::string& system_temp);

}  // namespace velmar::platform::posix
