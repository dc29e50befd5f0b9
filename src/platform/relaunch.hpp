#pragma once
// Starting this program again with administrator rights.
#include <cstdint>
#include <string>

#include "util/outcome.hpp"

namespace velmar::platform {

// Full path of the running executable, UTF-8; or the system's description of the failure
// ("message (os error N)").
Outcome<std::string> current_executable_path();

// Starts `executable` (UTF-8 path) elevated, in a normal window, with no arguments and no working
// folder; returns once the user has answered the elevation prompt. The result is the code
// ShellExecuteW would give: 33 or more means the new instance was started; below that, 0 (out of
// resources), 2 (file not found), 3 (path not found), 5 (refused or cancelled), 31 (nothing on
// this system can do it), or another failure code. Error: why this system offers no elevated
// restart at all (Linux).
Outcome<std::int64_t> start_elevated(const std::string& executable);

}  // namespace velmar::platform
