// An elevated instance (wine starts every process with the full token) on a stand-in runtime
// whose page sends what any other program of the signed-in user could send it: a write to the
// system folder, an address and a folder to open, none asked for through the program's own
// dialog. Nothing is written and no handler is started from the program; an export through the
// save dialog is still written. Needs an X server for wine's windows.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they build on.
#include <sddl.h>
#include <shlobj.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "known_folder.hpp"
#include "mail_handler.hpp"
#include "platform/win32/handle.hpp"
#include "program_run.hpp"
#include "started_children.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using velmar::platform::win32::to_utf8;

std::wstring system_folder() {
    wchar_t folder[MAX_PATH];
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

// The stand-in installed for the machine, where an elevated instance takes a runtime from.
class MachineRuntime {
  public:
    MachineRuntime()
        : folder_(known_folder(FOLDERID_ProgramFilesX86) +
                  L"\\Microsoft\\EdgeWebView\\Application\\" + StandInRuntime::version) {
        fs::create_directories(fs::path(folder_ + L"\\EBWebView\\x64"));
        CopyFileW(velmar::platform::win32::to_wide(VELMAR_STAND_IN_WEBVIEW)->c_str(),
                  (folder_ + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll").c_str(), FALSE);
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                        (L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\" + channel).c_str(), 0,
                        nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr);
        const std::wstring version = StandInRuntime::version;
        RegSetValueExW(key, L"pv", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                       static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    MachineRuntime(const MachineRuntime&) = delete;
    MachineRuntime& operator=(const MachineRuntime&) = delete;
    ~MachineRuntime() {
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE,
                        (L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\" + channel).c_str(),
                        KEY_WOW64_32KEY, 0);
        std::error_code ignored;
        fs::remove_all(fs::path(folder_), ignored);
    }

  private:
    static inline const std::wstring channel = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    std::wstring folder_;
};

// A visible top-level window of `pid` of the class `name`.
HWND window_of(DWORD pid, const wchar_t* name) {
    struct Want {
        DWORD pid;
        const wchar_t* name;
        HWND found;
    } want{pid, name, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM param) {
            auto* want = reinterpret_cast<Want*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (owner != want->pid || !IsWindowVisible(hwnd) || std::wstring(name) != want->name)
                return TRUE;
            want->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&want));
    return want.found;
}

// The save dialog's file name field: the first visible edit field in it.
HWND name_field(HWND dialog) {
    HWND found = nullptr;
    EnumChildWindows(
        dialog,
        [](HWND hwnd, LPARAM param) {
            wchar_t name[16] = {};
            GetClassNameW(hwnd, name, 16);
            if (std::wstring(name) != L"Edit" || !IsWindowVisible(hwnd)) return TRUE;
            *reinterpret_cast<HWND*>(param) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class ElevatedPage : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(fs::path(folder_));
        DeleteFileW(log_.c_str());
        SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_LOG", log_.c_str());
        SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_PLAY", L"planted");
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_LOG", nullptr);
        SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_PLAY", nullptr);
        std::error_code ignored;
        fs::remove_all(fs::path(folder_), ignored);
    }
    std::string log() const { return read_file(log_); }
    // The answer line of call `seq`, 20 s at most.
    std::string answer(int seq) const {
        const std::string start = "answer {\"seq\":" + std::to_string(seq) + ",";
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
            std::istringstream lines(log());
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind(start, 0) == 0) return line.substr(7);
            }
        }
        return "";
    }

    // The program, started with the full token as the elevated restart starts it.
    PROCESS_INFORMATION start() const {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        std::wstring line = L"\"" + program() + L"\"";
        EXPECT_TRUE(CreateProcessW(program().c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, nullptr, &startup, &info));
        return info;
    }
    // The user's own export: `path` given to the save dialog the page opens; the write's answer.
    std::string export_through_dialog(DWORD pid, const std::wstring& path) const {
        HWND dialog = nullptr;
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             !dialog && std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(50ms)) {
            dialog = window_of(pid, L"#32770");
        }
        EXPECT_NE(dialog, nullptr) << log();
        HWND field = nullptr;
        for (int i = 0; dialog && i < 100 && !field; ++i, std::this_thread::sleep_for(50ms))
            field = name_field(dialog);
        EXPECT_NE(field, nullptr);
        if (!field) return "";
        SendMessageTimeoutW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()),
                            SMTO_ABORTIFHUNG, 5000, nullptr);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        return answer(5);
    }
    static void close(const PROCESS_INFORMATION& info) {
        if (HWND window = window_of(info.dwProcessId, L"VelmarWindow"))
            PostMessageW(window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(info.hProcess, 20000) != WAIT_OBJECT_0)
            TerminateProcess(info.hProcess, 99);
    }

    const std::wstring folder_ = [] {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        return std::wstring(temp) + L"velmar-elevated-" + std::to_wstring(GetCurrentProcessId());
    }();
    const std::wstring log_ = folder_ + L"\\calls.log";
};

TEST_F(ElevatedPage, DoesOnlyWhatTheUserAskedThroughTheProgram) {
    const MachineRuntime runtime;
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::wstring child = (fs::path(own).parent_path() / TEST_CHILD).wstring();
    const MailHandler mail(L"\"" + child + L"\" sleep 5000");
    const std::wstring planted = system_folder() + L"\\velmar-planted.cmd";
    const std::wstring chosen = folder_ + L"\\export.html";
    DeleteFileW(planted.c_str());  // what a run before this one may have left

    const PROCESS_INFORMATION info = start();
    ASSERT_NE(info.hProcess, nullptr);
    const velmar::platform::win32::Handle process(info.hProcess), thread(info.hThread);

    const std::string written = answer(1), url = answer(2), folder = answer(3);
    EXPECT_EQ(
        written.rfind(
            R"({"seq":1,"ok":false,"text":"写入文件失败：以管理员身份运行时只写入保存对话框)", 0),
        0u)
        << written << "\n"
        << log();
    EXPECT_EQ(GetFileAttributesW(planted.c_str()), INVALID_FILE_ATTRIBUTES);
    // Handed to the user's desktop shell, or refused for want of one; never started from here.
    for (const std::string& opened : {url, folder}) {
        EXPECT_TRUE(opened.find(R"("ok":true,"text":"null")") != std::string::npos ||
                    opened.find("已登录用户的桌面外壳") != std::string::npos)
            << opened;
    }
    std::this_thread::sleep_for(500ms);
    for (const std::wstring& started : children_of(info.dwProcessId)) {
        EXPECT_NE(started, fs::path(TEST_CHILD).wstring()) << "a handler was started elevated";
    }

    // The user's own export: the save dialog's path is written.
    const std::string exported = export_through_dialog(info.dwProcessId, chosen);
    EXPECT_EQ(exported, R"({"seq":5,"ok":true,"text":"null"})") << log();
    EXPECT_EQ(read_file(chosen), "<p>export</p>");
    close(info);
}

// The save dialog's path in a folder of the system's, accepted as a user would accept a path
// offered there: wine gives no token to act with the user's rights, and their access (asked of
// the linked token) allows no new file there, so nothing is written. (Wine's own system folder
// lets its one user write anything: a folder of the test's in it stands for it.)
TEST_F(ElevatedPage, AnExportWhereTheUserMayNotWriteIsRefused) {
    const MachineRuntime runtime;
    const std::wstring folder =
        system_folder() + L"\\velmar-system-" + std::to_wstring(GetCurrentProcessId());
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FA;;;SY)", SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr));
    const bool made = CreateDirectoryW(folder.c_str(), &security);
    LocalFree(security.lpSecurityDescriptor);
    ASSERT_TRUE(made);
    const std::wstring planted = folder + L"\\velmar-planted.html";

    const PROCESS_INFORMATION info = start();
    ASSERT_NE(info.hProcess, nullptr);
    const velmar::platform::win32::Handle process(info.hProcess), thread(info.hThread);
    const std::string exported = export_through_dialog(info.dwProcessId, planted);
    constexpr char refused[] =
        R"({"seq":5,"ok":false,"text":"写入文件失败：以管理员身份运行时只写入已登录用户自己有权写入的位置)";
    EXPECT_EQ(exported.rfind(refused, 0), 0u) << exported << "\n" << log();
    EXPECT_EQ(GetFileAttributesW(planted.c_str()), INVALID_FILE_ATTRIBUTES);
    close(info);
    DeleteFileW(planted.c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
