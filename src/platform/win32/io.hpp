#pragma once
// Small pieces of file work shared by the Windows services.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::platform::win32 {

// A FILETIME as one count of 100 ns units since 1601.
inline std::int64_t file_time_value(const FILETIME& ft) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                     ft.dwLowDateTime);
}

// Writes all of `bytes`; false with the thread's last error set on failure.
inline bool write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk =
            bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// The path of what `handle` holds as the system names it now, without the "\\?\" mark where
// the plain form can stand; nothing when the system cannot tell.
inline std::optional<std::wstring> final_path(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD n =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return std::nullopt;
        // Too small: the answer is the size needed, terminating NUL included.
        if (n >= path.size()) {
            path.assign(n, L'\0');
            continue;
        }
        path.resize(n);
        if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
        if (path.starts_with(L"\\\\?\\") && path.size() >= 6 && path[5] == L':' &&
            path.size() - 4 < MAX_PATH)
            return path.substr(4);
        return path;
    }
    return std::nullopt;
}

}  // namespace velmar::platform::win32
