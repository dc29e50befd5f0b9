/*
 * Resolves paths with GetFullPathNameW and splits full paths into their fixed root and their
 * folder; folder_of relies on root_length to know how far back a cut may go.
 */
#include "platform/win32/full_path.hpp"

#include <windows.h>

namespace velmar::platform::win32 {

std::optional<std::wstring> full_path(const std::wstring& path) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    // A short buffer makes GetFullPathNameW return the length needed with the terminator; success
    // returns the copied length without it. So got < size means done, and otherwise the call is
    // retried at the new size.
    while (size > 0) {
        std::wstring out(size, L'\0');
        const DWORD got = GetFullPathNameW(path.c_str(), size, out.data(), nullptr);
        if (got == 0) break;
        if (got < size) {
            out.resize(got);
            return out;
        }
        size = got;
    }
    return std::nullopt;
}

std::size_t root_length(std::wstring_view full) {
    constexpr auto npos = std::wstring_view::npos;
    // Past the name that ends at the next separator, that separator included.
    const auto past_name = [&](std::size_t from) {
        const std::size_t end = full.find(L'\\', from);
        return end == npos || end == from ? npos : end + 1;
    };
    const auto drive_at = [&](std::size_t at) {
        return full.size() > at + 2 && full[at + 1] == L':' && full[at + 2] == L'\\';
    };
    if (full.starts_with(LR"(\\?\UNC\)")) {
        const std::size_t server = past_name(8);
        return server == npos ? npos : past_name(server);
    }
    if (full.starts_with(LR"(\\?\)")) return drive_at(4) ? 7 : past_name(4);
    if (full.starts_with(LR"(\\)")) {
        const std::size_t server = past_name(2);
        return server == npos ? npos : past_name(server);
    }
    return drive_at(0) ? 3 : npos;
}

std::optional<std::wstring> folder_of(std::wstring_view full) {
    const std::size_t root = root_length(full);
    if (root == std::wstring_view::npos || full.size() <= root) return std::nullopt;
    const std::size_t cut = full.find_last_of(L'\\');
    // The cut falls at the last separator at or past the root. One inside the root keeps the root
    // with its separator: "C:\x" has cut 2 < root 3, giving "C:\".
    return std::wstring(full.substr(0, cut < root ? root : cut));
}

}  // namespace velmar::platform::win32
