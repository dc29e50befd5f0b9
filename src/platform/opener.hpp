#pragma once
// Opening a web address or a file path with the system's default handler for it, naming no
// particular program. Both answer as soon as the system has accepted the request. An instance
// elevated over its user (elevation.hpp) starts no handler itself: on Windows the signed-in
// user's desktop shell is asked to open the target, and without one the request fails.
#include <optional>
#include <string>
#include <string_view>

namespace velmar::platform {

// Empty on success; otherwise the cause of the failure (for a system error its description,
// "message (os error N)").
std::optional<std::string> open_url_with_default(std::string_view url);
// A relative path is taken relative to the current folder.
std::optional<std::string> open_path_with_default(std::string_view path);

}  // namespace velmar::platform
