/*
 * Finds two temporary folders as UTF-8 text: the user's, asked of GetTempPathW with at most one
 * retry at the size the system reports, and the one under the system's Windows folder, built by
 * appending \Temp. Every failure comes back as a failed Outcome carrying the system's error text.
 */
#include "platform/temp_folder.hpp"

#include <windows.h>

#include "platform/system_error.hpp"
#include "platform/win32/wide.hpp"

namespace velmar::platform {

Outcome<std::string> temp_folder() {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length > buffer.size()) {
        // Too small: the answer is the size needed, terminating NUL included.
        buffer.assign(length, L'\0');
        length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    // A second overflow means the path grew between the two calls; zero is a plain failure.
    if (length == 0 || length > buffer.size())
        return Outcome<std::string>::fail(last_system_error_text());
    // On success the count leaves out the terminating NUL, so this drops it and any unused
    // padding.
    buffer.resize(length);
    return Outcome<std::string>::ok(win32::to_utf8(buffer));
}

Outcome<std::string> protected_temp_folder() {
    wchar_t windows[MAX_PATH];
    const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (n == 0) return Outcome<std::string>::fail(last_system_error_text());
    if (n >= MAX_PATH) return Outcome<std::string>::fail(system_error_text(ERROR_BUFFER_OVERFLOW));
    return Outcome<std::string>::ok(win32::to_utf8(std::wstring(windows, n) + L"\\Temp"));
}

}  // namespace velmar::platform
