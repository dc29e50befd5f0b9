#include "platform/elevated_environment.hpp"

#include <windows.h>

#include "platform/win32/wide.hpp"

namespace velmar::platform {

namespace {

// A folder the system names, or empty when it gives none.
template <class Get>
std::wstring system_folder(Get get) {
    wchar_t buffer[MAX_PATH];
    const UINT n = get(buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

}  // namespace

bool narrows_elevated_environment() {
    return true;
}

std::string system_powershell_program() {
    const std::wstring system = system_folder(GetSystemDirectoryW);
    if (system.empty()) return {};
    return win32::to_utf8(system + L"\\WindowsPowerShell\\v1.0\\powershell.exe");
}

std::vector<std::pair<std::string, std::string>> system_folder_variables() {
    std::vector<std::pair<std::string, std::string>> set;
    const std::wstring windows = system_folder(GetSystemWindowsDirectoryW);
    if (!windows.empty()) {
        set.emplace_back("SystemRoot", win32::to_utf8(windows));
        set.emplace_back("windir", win32::to_utf8(windows));
        if (windows.size() >= 2 && windows[1] == L':')
            set.emplace_back("SystemDrive", win32::to_utf8(windows.substr(0, 2)));
    }
    const std::wstring system = system_folder(GetSystemDirectoryW);
    if (!system.empty()) {
        set.emplace_back("ComSpec", win32::to_utf8(system + L"\\cmd.exe"));
        // The one folder an elevated run starts programs from; not the Windows folder, whose
        // Python launcher starts the user's own Pythons.
        set.emplace_back("PATH", win32::to_utf8(system));
    }
    return set;
}

}  // namespace velmar::platform
