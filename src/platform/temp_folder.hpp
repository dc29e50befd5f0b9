#pragma once
// The current user's temporary folder, and the one an elevated run uses.
#include <string>

#include "util/outcome.hpp"

namespace velmar::platform {

// The temporary folder as the system reports it (UTF-8). Error: the system's error text.
Outcome<std::string> temp_folder();

// The folder an elevated run keeps its files in: one where no standard user can rename, replace
// or redirect anything on its path. Windows: the Windows folder's Temp, as the system names the
// Windows folder (never a variable). POSIX, for a run as root: the temporary folder, links
// resolved, when it and every folder above it are root's and writable by nobody else (a sticky
// folder such as /tmp may be writable by all); otherwise a folder of root's own in /tmp, made
// when missing and checked, or, when another user has taken its name, one of root's alone with a
// fresh name beside it. Error: Windows, the system's error text; POSIX, which folder was refused
// and why.
Outcome<std::string> protected_temp_folder();

}  // namespace velmar::platform
