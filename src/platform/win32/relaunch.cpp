#include "platform/relaunch.hpp"

#include <windows.h>
// After windows.h, which they build on.
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "platform/elevation.hpp"
#include "platform/system_error.hpp"
#include "platform/win32/com.hpp"
#include "platform/win32/relaunch_rules.hpp"
#include "platform/win32/wide.hpp"

namespace velmar::platform {
namespace {

std::wstring hand_over_folder;  // set and read on the main thread

bool plain_folder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

HandOver read_hand_over() {
    HandOver out;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return out;
    const std::vector<std::wstring> arguments(argv, argv + count);
    LocalFree(argv);
    out.restarted = win32::is_hand_over(arguments);
    if (const auto folder = win32::handed_over_folder(arguments); folder && plain_folder(*folder))
        out.data_folder = win32::to_utf8(*folder);
    return out;
}

}  // namespace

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

std::optional<std::string> elevated_restart_refusal() {
    if (runs_elevated()) return "程序已经以管理员身份运行";
    return std::nullopt;
}

std::int64_t start_elevated(const std::string& executable, std::uintptr_t owner) {
    const auto file = win32::to_wide(executable);
    if (!file) return 2;  // no such file can exist
    const auto parameters =
        hand_over_folder.empty() ? std::nullopt : win32::hand_over_parameters(hand_over_folder);
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    // The new instance's handle, to let it take the foreground once this one has ended.
    run.fMask = SEE_MASK_NOCLOSEPROCESS;
    // The prompt comes up in front of this window, not flashing in the taskbar.
    run.hwnd = reinterpret_cast<HWND>(owner);
    run.lpVerb = L"runas";
    run.lpFile = file->c_str();
    run.lpParameters = parameters ? parameters->c_str() : nullptr;
    run.nShow = SW_SHOWNORMAL;
    BOOL started = FALSE;
    {
        // The shell's verbs may run through COM; this thread may not have it yet.
        const win32::ComScope com;
        started = ShellExecuteExW(&run);
    }
    // The code ShellExecuteW answers is the one left in hInstApp, above 32 once started.
    const auto left = reinterpret_cast<INT_PTR>(run.hInstApp);
    const INT_PTR code = started ? std::max<INT_PTR>(left, 33) : std::min<INT_PTR>(left, 32);
    if (run.hProcess) {
        AllowSetForegroundWindow(GetProcessId(run.hProcess));
        CloseHandle(run.hProcess);
    }
    return static_cast<std::int64_t>(code);
}

void hand_over_data_folder(const std::string& folder) {
    hand_over_folder = win32::to_wide(folder).value_or(L"");
}

const HandOver& received_hand_over() {
    static const HandOver received = read_hand_over();
    return received;
}

void show_start_failure(const std::string& title, const std::string& text) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    const bool reaches_someone =
        win32::error_output_reaches_someone(error != nullptr && error != INVALID_HANDLE_VALUE,
                                            error ? GetFileType(error) : FILE_TYPE_UNKNOWN);
    if (!received_hand_over().restarted && reaches_someone) return;
    const std::wstring caption = win32::to_wide(title).value_or(L"");
    const std::wstring message = win32::to_wide(text).value_or(L"");
    MessageBoxW(nullptr, message.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace velmar::platform
