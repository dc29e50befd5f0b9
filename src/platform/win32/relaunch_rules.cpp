/*
 * Writes and reads back the command line that hands an elevated restart its data folder, and
 * judges whether standard error reaches anyone. hand_over_parameters builds the switch and a
 * quoted folder argument; is_hand_over and handed_over_folder check a parsed argument list and
 * accept only full drive or share paths.
 */
#include "platform/win32/relaunch_rules.hpp"

#include <windows.h>

namespace velmar::platform::win32 {

std::optional<std::wstring> hand_over_parameters(const std::wstring& folder) {
    std::wstring path = folder;
    // A backslash before the closing quote would escape it: no folder needs one at its end.
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    // Trimming stops at three characters, so "C:\" keeps its backslash while "D:\data\" becomes
    // "D:\data".
    if (path.empty() || path.find(L'"') != std::wstring::npos) return std::nullopt;
    // Doubled, the final backslash escapes only itself, and "C:\" parses back intact.
    if (path.back() == L'\\') path += L'\\';  // a drive's root, "C:\"
    return std::wstring(hand_over_switch) + L" \"" + path + L"\"";
}

bool is_hand_over(const std::vector<std::wstring>& arguments) {
    return arguments.size() == 3 && arguments[1] == hand_over_switch;
}

std::optional<std::wstring> handed_over_folder(const std::vector<std::wstring>& arguments) {
    if (!is_hand_over(arguments)) return std::nullopt;
    const std::wstring& path = arguments[2];
    const bool on_drive =
        path.size() >= 3 && path[1] == L':' && path[2] == L'\\' &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    // "\\server\share\…", not a device path such as "\\?\…" or "\\.\…".
    const bool on_share = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' &&
                          path[2] != L'?' && path[2] != L'.';
    // Relative or drive-relative paths, such as "data" or "C:data", fail both tests.
    if (!on_drive && !on_share) return std::nullopt;
    return path;
}

bool error_output_reaches_someone(bool handle_set, unsigned long file_type) {
    if (!handle_set) return false;
    switch (file_type) {
        case FILE_TYPE_DISK:
        case FILE_TYPE_PIPE:
        case FILE_TYPE_CHAR:
            return true;
        default:
            return false;
    }
}

}  // namespace velmar::platform::win32
