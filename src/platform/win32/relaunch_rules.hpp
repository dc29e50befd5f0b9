#pragma once
// The command line of the instance an elevated restart starts: the one form the program reads,
// which hands over the webview's data folder of the instance that restarted it.
#include <optional>
#include <string>
#include <vector>

namespace velmar::platform::win32 {

inline constexpr wchar_t hand_over_switch[] = L"--data-folder";

// The parameters for ShellExecuteW: the switch and the folder as one quoted argument. Nothing
// when the folder cannot be written so (a quote is no part of a Windows path).
std::optional<std::wstring> hand_over_parameters(const std::wstring& folder);

// Whether `arguments` (the program's own first) are exactly the switch and one more.
bool is_hand_over(const std::vector<std::wstring>& arguments);

// The folder a hand-over names, when it is a full path on a drive or a share.
std::optional<std::wstring> handed_over_folder(const std::vector<std::wstring>& arguments);

// Whether standard error, a handle of `file_type` (GetFileType's answer), reaches anyone: a file,
// a pipe or a character device such as a console. A windowed program started from the desktop
// has none, or one of no known type.
bool error_output_reaches_someone(bool handle_set, unsigned long file_type);

}  // namespace velmar::platform::win32
