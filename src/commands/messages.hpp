#pragma once
// The commands' fixed texts, and the message for an argument that stops a call before its body.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::commands {

std::string scan_aborted_message(std::string_view cause);
std::string write_failed_message(std::string_view cause, std::string_view path);
std::string executable_path_message(std::string_view cause);
std::string elevation_failed_message(std::int64_t code);
// The system offers no elevated restart at all; `reason` says why.
std::string elevation_unavailable_message(std::string_view reason);
std::string open_url_failed_message(std::string_view cause, std::string_view url);
std::string open_path_failed_message(std::string_view cause, std::string_view path);

// Why ShellExecuteW failed, for its results below 33.
std::string_view shell_execute_error_reason(std::int64_t code);

}  // namespace velmar::commands
