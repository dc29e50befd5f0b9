#include "platform/powershell_modules.hpp"

#include <windows.h>
// After windows.h, which they build on; initguid.h makes this file define the folder ids.
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win32/wide.hpp"

namespace velmar::platform {

std::string system_module_path() {
    // The system directory's folder first: Windows PowerShell takes a module path it is given
    // as it is only when it differs from the machine's setting, which lists Program Files first
    // (given that setting, it would put the user's own folder in front).
    std::wstring path;
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        path = std::wstring(system, n) + L"\\WindowsPowerShell\\v1.0\\Modules";
    // A fixed known folder: the machine's own record, which no user setting redirects.
    wchar_t* program_files = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, KF_FLAG_DONT_VERIFY, nullptr,
                                       &program_files))) {
        if (!path.empty()) path += L';';
        path += program_files;
        path += L"\\WindowsPowerShell\\Modules";
    }
    CoTaskMemFree(program_files);
    return win32::to_utf8(path);
}

}  // namespace velmar::platform
