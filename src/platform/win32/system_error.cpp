/*
 * Turns an operating-system error code into text: the system's message for it, with the code
 * appended.
 */
#include "platform/system_error.hpp"

#include <windows.h>

#include "platform/win32/wide.hpp"

namespace velmar::platform {

std::string system_error_text(int code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // buffer, which LocalFree releases below.
    if (length > 0 && buffer != nullptr) {
        std::wstring_view text(buffer, length);
        // System messages end in CR LF.
        while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n'))
            text.remove_suffix(1);
        message = win32::to_utf8(text);
    } else {
        message = "unknown system error";
    }
    if (buffer != nullptr) LocalFree(buffer);
    // A code with no system message gives "unknown system error (os error N)".
    return message + " (os error " + std::to_string(code) + ")";
}

std::string last_system_error_text() {
    return system_error_text(static_cast<int>(GetLastError()));
}

}  // namespace velmar::platform
