#pragma once
// Full Windows paths: as the system resolves them, their fixed start, and the folder of one.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::platform::win32 {

// The path as the system resolves it for a direct open (GetFullPathNameW); nothing on failure.
std::optional<std::wstring> full_path(const std::wstring& path);

// Where the fixed start of a full path ends, its separator included: "C:\", "\\server\share\",
// "\\?\C:\", "\\?\UNC\server\share\" (another \\?\ form: its first name). npos for a path
// without one (a relative path, "C:x", a share without its separator).
std::size_t root_length(std::wstring_view full);

// The folder holding what a full path names, with no separator at its end but a root's own:
// "C:\d" for "C:\d\x", "C:\" for "C:\x", "\\s\sh\" for "\\s\sh\x". Nothing for a root itself or
// a path without one.
std::optional<std::wstring> folder_of(std::wstring_view full);

}  // namespace velmar::platform::win32
