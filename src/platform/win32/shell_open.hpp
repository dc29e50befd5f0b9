#pragma once
// Showing a file in its folder, for the WebView2 shell's opener; the rule of opener.hpp holds.
#include <optional>
#include <string>
#include <string_view>

namespace velmar::platform::win32 {

// Explorer shows the folder holding `path` with the item selected; an elevated instance has the
// user's desktop shell open that folder instead, and only for a full path whose folder exists
// (a text that names no folder of its own is refused). Empty on success; otherwise the cause.
std::optional<std::string> reveal_in_folder(std::string_view path);

}  // namespace velmar::platform::win32
