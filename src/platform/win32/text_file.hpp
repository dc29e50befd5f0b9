#pragma once
// The Windows write behind write_file_replacing, with the choices an elevated write needs.
#include <optional>
#include <string>
#include <string_view>

namespace velmar::platform::win32 {

// False for a path no file can be named by: a NUL or another control character, one of
// < > " | ? *, or a ':' other than the drive's (it would name a stream of another file). A
// leading \\?\ or \\.\ is the long or device form's own.
bool can_name_a_file(std::wstring_view path);

// write_file_replacing for a wide path.
std::optional<std::string> write_replacing(const std::wstring& path, std::string_view bytes);

}  // namespace velmar::platform::win32
