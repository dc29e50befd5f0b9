#pragma once
// Writing a whole file that replaces an existing one in a single step.
#include <optional>
#include <string>
#include <string_view>

namespace velmar::platform {

// Creates the missing folders above `path` (a failure there is left to the write to report), then
// writes `bytes` unchanged to a new file in the same folder and moves it over `path`. An existing
// file at `path` is either replaced whole or left untouched: a failed write never destroys it.
// Only where no new file may be made beside it (a folder the user cannot write to, holding a
// file the user can), and for what is not a regular file (a device), is it written in place.
// A file the user may not write to is refused, as opening it would be, not replaced.
// A path that cannot name a file (a NUL; on Windows also a control character, < > " | ? *, or a
// ':' other than the drive's) is refused before anything is made.
// Empty on success; otherwise the system's description of the failure ("message (os error N)").
// A relative path is taken relative to the current folder.
std::optional<std::string> write_file_replacing(std::string_view path, std::string_view bytes);

}  // namespace velmar::platform
