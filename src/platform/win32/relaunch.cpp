#include "platform/relaunch.hpp"

#include <windows.h>
// After windows.h, which they build on.
#include <objbase.h>
#include <shellapi.h>

#include "platform/system_error.hpp"
#include "platform/win32/wide.hpp"

namespace velmar::platform {

Outcome<std::string> current_executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return Outcome<std::string>::fail(last_system_error_text());
        // A full buffer means the path was cut: try again with more room.
        if (n < buffer.size()) {
            buffer.resize(n);
            return Outcome<std::string>::ok(win32::to_utf8(buffer));
        }
        if (buffer.size() >= 32768)
            return Outcome<std::string>::fail(system_error_text(ERROR_INSUFFICIENT_BUFFER));
        buffer.resize(buffer.size() * 2);
    }
}

Outcome<std::int64_t> start_elevated(const std::string& executable) {
    const auto file = win32::to_wide(executable);
    if (!file) return Outcome<std::int64_t>::ok(2);  // no such file can exist
    // The shell's verbs may run through COM; this thread may not have it yet.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"runas", file->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (SUCCEEDED(com)) CoUninitialize();
    return Outcome<std::int64_t>::ok(static_cast<std::int64_t>(result));
}

}  // namespace velmar::platform
