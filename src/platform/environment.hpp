#pragma once
// Environment variables and the program search.
#include <optional>
#include <string>

namespace velmar::platform {

// The value of an environment variable (UTF-8); nothing when it is unset.
std::optional<std::string> get_env(const std::string& name);

// Finds a program given by bare name (such as "powershell") in the folders of PATH, in their
// order. Only absolute PATH entries count: neither the current folder nor this program's own
// folder is searched, so a file planted there is never started. On Windows the name gets ".exe"
// when it has no extension. Nothing when no folder holds it.
std::optional<std::string> find_program_on_path(const std::string& name);

}  // namespace velmar::platform
