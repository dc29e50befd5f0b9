#pragma once
// Small pieces of file work shared by the Windows services.
#include <windows.h>

#include <cstdint>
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

}  // namespace velmar::platform::win32
