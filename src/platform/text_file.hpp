#pragma once
// Writing a whole file that replaces an existing one in a single step.
#include <optional>
#include <string>
#include <string_view>

namespace velmar::platform {

// Creates the missing folders above `path` (a failure there is left to the write to report), then
// writes `bytes` unchanged to a new file in the same folder and moves it over `path`. An existing
// file at `path` is either replaced whole or left untouched: a failed write never destroys it.
// Empty on success; otherwise the system's description of the failure ("message (os error N)").
// A relative path is taken relative to the current folder.
std::optional<std::string> write_file_replacing(std::string_view path, std::string_view bytes);

}  // namespace velmar::platform
