#include "platform/elevated_environment.hpp"

#include <windows.h>
// After windows.h, which it builds on.
#include <lmcons.h>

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

// The names Windows gives these variables itself: the computer's NetBIOS name, the token's
// user, and the processor architecture of the machine (not of an emulated process: an x64
// program on an ARM64 machine starts the ARM64 PowerShell of the system directory).
std::string computer_name() {
    wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(buffer, &n) ? win32::to_utf8(std::wstring(buffer, n)) : std::string();
}

std::string user_name() {
    wchar_t buffer[UNLEN + 1];
    DWORD n = UNLEN + 1;
    // The count includes the terminator.
    return GetUserNameW(buffer, &n) && n > 0 ? win32::to_utf8(std::wstring(buffer, n - 1))
                                             : std::string();
}

std::string machine_architecture() {
    USHORT machine = IMAGE_FILE_MACHINE_UNKNOWN;
    using IsWow64Process2Function = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    // Windows 10 1709 and later; GetNativeSystemInfo answers for an emulated process as
    // emulated.
    const auto is_wow64_process2 =
        reinterpret_cast<IsWow64Process2Function>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2")));
    USHORT process = IMAGE_FILE_MACHINE_UNKNOWN;
    if (!is_wow64_process2 || !is_wow64_process2(GetCurrentProcess(), &process, &machine)) {
        SYSTEM_INFO info{};
        GetNativeSystemInfo(&info);
        switch (info.wProcessorArchitecture) {
            case PROCESSOR_ARCHITECTURE_AMD64:
                machine = IMAGE_FILE_MACHINE_AMD64;
                break;
            case PROCESSOR_ARCHITECTURE_ARM64:
                machine = IMAGE_FILE_MACHINE_ARM64;
                break;
            case PROCESSOR_ARCHITECTURE_INTEL:
                machine = IMAGE_FILE_MACHINE_I386;
                break;
            default:
                break;
        }
    }
    switch (machine) {
        case IMAGE_FILE_MACHINE_AMD64:
            return "AMD64";
        case IMAGE_FILE_MACHINE_ARM64:
            return "ARM64";
        case IMAGE_FILE_MACHINE_I386:
            return "x86";
        default:
            return {};
    }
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

std::vector<std::pair<std::string, std::string>> system_variables() {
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
    // Each is set, empty where the system gives no answer: the user's value never passes.
    set.emplace_back("COMPUTERNAME", computer_name());
    set.emplace_back("USERNAME", user_name());
    set.emplace_back("PROCESSOR_ARCHITECTURE", machine_architecture());
    return set;
}

}  // namespace velmar::platform
