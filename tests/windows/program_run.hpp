#pragma once
// The program file started as a user's Windows would start it, with its standard error on a pipe,
// and the runtime records of the user's registry that its loader reads.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "platform/win32/wide.hpp"
#include "standard_token.hpp"

inline std::wstring program() {
    return velmar::platform::win32::to_wide(VELMAR_PROGRAM).value();
}

inline std::string read_file(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One run of the program with `arguments`: started at construction, ended (if it has not ended
// by itself) at destruction.
class ProgramRun {
  public:
    // As the signed-in user, or with the full token of an administrator (`elevated`).
    explicit ProgramRun(const std::wstring& arguments = L"", bool elevated = false) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE write_end = nullptr;
        if (!CreatePipe(&read_end_, &write_end, &inherit, 0)) return;
        SetHandleInformation(read_end_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = write_end;
        std::wstring line = L"\"" + program() + L"\"" + arguments;
        // As the signed-in user: the stand-in runtime is recorded for the user only, which an
        // elevated instance refuses.
        HANDLE token = elevated ? nullptr : standard_user_token();
        const BOOL started =
            token ? CreateProcessAsUserW(token, program().c_str(), line.data(), nullptr, nullptr,
                                         TRUE, 0, nullptr, nullptr, &startup, &info_)
                  : CreateProcessW(program().c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                   nullptr, nullptr, &startup, &info_);
        if (token) CloseHandle(token);
        CloseHandle(write_end);
        if (!started) return;
        reader_ = std::thread([this] {
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(read_end_, buffer, sizeof buffer, &got, nullptr) && got > 0)
                error_output_.append(buffer, got);
        });
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun() {
        if (info_.hProcess) {
            if (!ended()) TerminateProcess(info_.hProcess, 99);
            WaitForSingleObject(info_.hProcess, INFINITE);
        }
        if (reader_.joinable()) reader_.join();
        if (read_end_) CloseHandle(read_end_);
        if (info_.hThread) CloseHandle(info_.hThread);
        if (info_.hProcess) CloseHandle(info_.hProcess);
    }

    bool started() const { return info_.hProcess != nullptr; }
    bool ended() const { return !started() || WaitForSingleObject(info_.hProcess, 0) == 0; }

    // A visible top-level window of it, of the window class `class_name` when one is named, if
    // it has one now.
    HWND window(const wchar_t* class_name = nullptr) const {
        struct Want {
            DWORD pid;
            const wchar_t* class_name;
            HWND found;
        } want{info_.dwProcessId, class_name, nullptr};
        EnumWindows(
            [](HWND hwnd, LPARAM param) {
                auto* want = reinterpret_cast<Want*>(param);
                DWORD pid = 0;
                GetWindowThreadProcessId(hwnd, &pid);
                if (pid != want->pid || !IsWindowVisible(hwnd)) return TRUE;
                wchar_t name[64] = {};
                GetClassNameW(hwnd, name, 64);
                if (want->class_name && std::wstring(name) != want->class_name) return TRUE;
                want->found = hwnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&want));
        return want.found;
    }

    // Waits until it ends, `limit` at most; false when it is still running then.
    bool wait(std::chrono::milliseconds limit) {
        if (!started()) return true;
        if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(limit.count())) != 0)
            return false;
        if (reader_.joinable()) reader_.join();
        return true;
    }
    DWORD exit_code() const {
        DWORD code = 0;
        if (started()) GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }
    // All it wrote to standard error; complete once wait() has answered true.
    const std::string& error_output() const { return error_output_; }

  private:
    PROCESS_INFORMATION info_{};
    HANDLE read_end_ = nullptr;
    std::thread reader_;
    std::string error_output_;
};

// A run to its end, 20 s at most, noting whether the program ever showed a window.
struct Ended {
    DWORD exit_code = 0;
    std::string error_output;
    bool window_seen = false;
    bool finished = false;
};

inline Ended run_to_end(const std::wstring& arguments) {
    using namespace std::chrono_literals;
    Ended out;
    ProgramRun run(arguments);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!run.wait(10ms) && std::chrono::steady_clock::now() < deadline) {
        if (run.window()) out.window_seen = true;
    }
    out.finished = run.wait(0ms);
    if (!out.finished) return out;
    out.exit_code = run.exit_code();
    out.error_output = run.error_output();
    return out;
}

inline constexpr wchar_t runtime_key[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// A per-user record of a runtime, removed again when the test ends.
class UserRecord {
  public:
    UserRecord(const wchar_t* version, const wchar_t* location) {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, runtime_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr);
        auto set = [&](const wchar_t* name, const wchar_t* value) {
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
        };
        set(L"pv", version);
        set(L"location", location);
        RegCloseKey(key);
    }
    UserRecord(const UserRecord&) = delete;
    UserRecord& operator=(const UserRecord&) = delete;
    ~UserRecord() { RegDeleteKeyW(HKEY_CURRENT_USER, runtime_key); }
};

// A runtime folder laid out as the runtime lays itself out (<location>\<version>\EBWebView\x64\)
// holding `library` as its client library, recorded for the user; removed when the test ends.
class StandInRuntime {
  public:
    StandInRuntime(const wchar_t* name, const char* library)
        : location_(temp_folder() + name + std::to_wstring(GetCurrentProcessId())) {
        const std::wstring folder = location_ + L"\\" + version + L"\\EBWebView\\x64";
        std::filesystem::create_directories(std::filesystem::path(folder));
        CopyFileW(velmar::platform::win32::to_wide(library)->c_str(),
                  (folder + L"\\EmbeddedBrowserWebView.dll").c_str(), FALSE);
        record_.emplace(version, location_.c_str());
    }
    StandInRuntime(const StandInRuntime&) = delete;
    StandInRuntime& operator=(const StandInRuntime&) = delete;
    ~StandInRuntime() {
        record_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(location_), ignored);
    }
    const std::wstring& location() const { return location_; }

    static constexpr const wchar_t* version = L"130.0.2849.80";

  private:
    static std::wstring temp_folder() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        return temp;
    }
    std::wstring location_;
    std::optional<UserRecord> record_;
};
