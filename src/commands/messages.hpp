#pragma once
// The commands' fixed texts, and the message for an argument that stops a call before its body.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::commands {

// A command argument that is missing or not a JSON string; names the command and the key.
std::string invalid_argument_message(std::string_view command, std::string_view key);

std::string scan_aborted_message(std::string_view cause);
std::string write_failed_message(std::string_view cause, std::string_view path);
std::string executable_path_message(std::string_view cause);
std::string elevation_failed_message(std::int64_t code);
std::string open_url_failed_message(std::string_view cause, std::string_view url);
std::string open_path_failed_message(std::string_view cause, std::string_view path);

// Why ShellExecuteW failed, for its results below 33.
std::string_view shell_execute_error_reason(std::int64_t code);

}  // namespace velmar::commands
