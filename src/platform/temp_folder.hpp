#pragma once
// The current user's temporary folder.
#include <string>

#include "util/outcome.hpp"

namespace velmar::platform {

// The temporary folder as the system reports it (UTF-8). Error: the system's error text.
Outcome<std::string> temp_folder();

}  // namespace velmar::platform
