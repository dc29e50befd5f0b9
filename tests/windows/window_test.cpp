// Window main with a webview, on a stand-in runtime that makes one (stand_in_webview.cpp) and
// writes down what the program asks of it: the page's place and background, the browser's
// settings and menus, the page hidden while minimised, the edges over the webview, and what the
// window does when a process of the webview fails. Needs an X server for wine's windows.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mail_handler.hpp"
#include "platform/elevated_environment.hpp"
#include "program_run.hpp"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DeleteFileW(log_.c_str());
        SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_LOG", log_.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_LOG", nullptr);
        SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_PLAY", nullptr);
    }
    std::vector<std::string> log() const { return lines_of(read_file(log_)); }
    std::ptrdiff_t count(const std::string& line) const {
        const auto lines = log();
        return std::count(lines.begin(), lines.end(), line);
    }
    // The position of the first `line` in the log, or -1.
    std::ptrdiff_t position(const std::string& line) const {
        const auto lines = log();
        const auto found = std::find(lines.begin(), lines.end(), line);
        return found == lines.end() ? -1 : found - lines.begin();
    }
    // Waits until `line` is in the log, 10 s at most.
    bool logged(const std::string& line) const {
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
            if (position(line) >= 0) return true;
        }
        return false;
    }
    // The program's window once the page is on its way (the stand-in's menus are asked then).
    static HWND shown(ProgramRun& run) {
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < deadline && !run.ended();
             std::this_thread::sleep_for(20ms)) {
            if (HWND window = run.window(L"VelmarWindow")) return window;
        }
        return nullptr;
    }

    const StandInRuntime runtime_{L"velmar-webview-", VELMAR_STAND_IN_WEBVIEW};
    const std::wstring log_ = runtime_.location() + L"\\calls.log";
};

// The screen in physical pixels, as the program sees it.
void see_physical_pixels() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (const auto set = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")))) {
        set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));
    }
}

RECT work_area() {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

std::string class_of(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return velmar::platform::win32::to_utf8(name);
}

// The window under a screen point and what it answers there.
std::pair<std::string, LRESULT> hit_at(int x, int y) {
    HWND under = WindowFromPoint(POINT{x, y});
    if (!under) return {"", HTNOWHERE};
    DWORD_PTR hit = HTNOWHERE;
    SendMessageTimeoutW(under, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &hit);
    return {class_of(under), static_cast<LRESULT>(hit)};
}

TEST_F(WindowTest, ThePageFillsTheWindowAndTheEdgesLieOverIt) {
    ProgramRun run;
    HWND window = shown(run);
    ASSERT_NE(window, nullptr) << run.error_output();
    ASSERT_TRUE(logged("started"));

    // The page's cream before anything paints, and all of the client area for the page.
    EXPECT_EQ(position("environment background-variable FFFDF6F0"), 0);
    const auto background = position("background 255 253 246 240");
    EXPECT_GE(background, 0);
    EXPECT_LT(background, position("navigate velmar://localhost/index.html"));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 1180);
    EXPECT_EQ(client.bottom, 800);
    EXPECT_GE(position("bounds 0 0 1180 800"), 0);

    // A release build: a tool's window, with the editing menu in text fields only.
    EXPECT_GE(position("setting dev-tools 0"), 0);
    EXPECT_GE(position("setting zoom 0"), 0);
    EXPECT_GE(position("setting pinch-zoom 0"), 0);
    EXPECT_GE(position("setting browser-keys 0"), 0);
    EXPECT_EQ(position("setting context-menus 0"), -1);
    EXPECT_GE(position("menu editable 0 handled 1"), 0);
    EXPECT_GE(position("menu editable 1 handled 0"), 0);

    // The edges take the pointer only once they have their layered attributes: opaque, as they
    // draw nothing. (Wine passes the pointer to them without.)
    HWND edges = FindWindowExW(window, nullptr, L"VelmarWindowEdges", nullptr);
    ASSERT_NE(edges, nullptr);
    BYTE alpha = 0;
    DWORD layered = 0;
    EXPECT_TRUE(GetLayeredWindowAttributes(edges, nullptr, &alpha, &layered));
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(layered & LWA_ALPHA, static_cast<DWORD>(LWA_ALPHA));

    // The edges answer over the webview; the page answers everywhere else.
    RECT outer{};
    GetWindowRect(window, &outer);
    const int mid_x = (outer.left + outer.right) / 2, mid_y = (outer.top + outer.bottom) / 2;
    struct Case {
        int x, y;
        std::pair<std::string, LRESULT> hit;
    };
    const Case cases[] = {
        {outer.left + 2, mid_y, {"VelmarWindowEdges", HTLEFT}},
        {outer.right - 1, mid_y, {"VelmarWindowEdges", HTRIGHT}},
        {mid_x, outer.top, {"VelmarWindowEdges", HTTOP}},
        {mid_x, outer.bottom - 3, {"VelmarWindowEdges", HTBOTTOM}},
        {outer.left, outer.top + 8, {"VelmarWindowEdges", HTTOPLEFT}},
        {outer.right - 1, outer.bottom - 1, {"VelmarWindowEdges", HTBOTTOMRIGHT}},
        {outer.left + 5, mid_y, {"StandInWebview", HTCLIENT}},
        {mid_x, mid_y, {"StandInWebview", HTCLIENT}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hit_at(c.x, c.y), c.hit) << c.x - outer.left << "," << c.y - outer.top;
    }

    // Minimised, the page is hidden; restored, it is shown again at its size.
    ShowWindowAsync(window, SW_MINIMIZE);
    EXPECT_TRUE(logged("visible 0"));
    ShowWindowAsync(window, SW_RESTORE);
    ASSERT_TRUE(logged("visible 1"));
    std::this_thread::sleep_for(300ms);
    const auto lines = log();
    EXPECT_NE(std::find(lines.begin() + position("visible 1"), lines.end(), "bounds 0 0 1180 800"),
              lines.end());

    // Maximised, there are no edges to drag: the page answers at the client area's edge. (A
    // maximised window reaches past the monitor by its frame.)
    ShowWindowAsync(window, SW_MAXIMIZE);
    std::string at_edge;
    bool zoomed = false;
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
        zoomed = IsZoomed(window);
        GetClientRect(window, &client);
        POINT left_edge{1, client.bottom / 2};
        ClientToScreen(window, &left_edge);
        at_edge = hit_at(left_edge.x, left_edge.y).first;
        if (zoomed && at_edge == "StandInWebview") break;
    }
    EXPECT_TRUE(zoomed);
    EXPECT_EQ(at_edge, "StandInWebview");

    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.wait(20s));
    EXPECT_EQ(run.exit_code(), 0u) << run.error_output();
    EXPECT_GE(position("close"), 0);
}

TEST_F(WindowTest, ALostPageIsLoadedAgainAndALostWebviewMadeAgainOnceAMinute) {
    struct Case {
        const wchar_t* play;
        const char* failure;  // the first one the stand-in tells
        int reloads;
        std::ptrdiff_t environments;
        bool program_ends;  // by itself, with the text on standard error
        const char* text;
    };
    const Case cases[] = {
        {L"page-crash", "fail page", 1, 1, false, ""},
        // Given up for the page, the webview is made anew from a new environment.
        {L"page-crash-twice", "fail page", 1, 2, false, ""},
        {L"browser-exit", "fail browser", 0, 2, false, ""},
        // Lost again within a minute, or not to be made again: the program ends.
        {L"browser-exit-always", "fail browser", 0, 2, true,
         "Velmar · 环境检测 已停止：网页视图的浏览器进程意外结束\r\n"},
        {L"browser-exit-for-good", "fail browser", 0, 1, true,
         "Velmar · 环境检测 已停止：网页视图的浏览器进程意外结束，且无法重新打开：无法创建 "
         "WebView2 环境："},
        // The runtime starts its GPU process again by itself.
        {L"gpu-exit", "fail gpu", 0, 1, false, ""},
    };
    for (const Case& c : cases) {
        const std::string name = velmar::platform::win32::to_utf8(c.play);
        DeleteFileW(log_.c_str());
        SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_PLAY", c.play);
        ProgramRun run;
        HWND window = shown(run);
        ASSERT_NE(window, nullptr) << name << ": " << run.error_output();
        if (c.program_ends) {
            ASSERT_TRUE(run.wait(20s)) << name;
            EXPECT_EQ(run.exit_code(), 1u) << name;
            EXPECT_EQ(run.error_output().rfind(c.text, 0), 0u)
                << name << ": " << run.error_output();
        } else {
            ASSERT_TRUE(logged(c.failure)) << name;
            if (c.reloads > 0) {
                EXPECT_TRUE(logged("reload")) << name;
            }
            for (auto deadline = std::chrono::steady_clock::now() + 10s;
                 std::chrono::steady_clock::now() < deadline && count("started") < c.environments;
                 std::this_thread::sleep_for(20ms)) {
            }
            std::this_thread::sleep_for(300ms);
            EXPECT_FALSE(run.ended()) << name;
            // The page of the new webview is opened as at start.
            EXPECT_EQ(count("navigate velmar://localhost/index.html"), c.environments) << name;
            window = run.window(L"VelmarWindow");
            ASSERT_NE(window, nullptr) << name;
            PostMessageW(window, WM_CLOSE, 0, 0);
            ASSERT_TRUE(run.wait(20s)) << name;
            EXPECT_EQ(run.exit_code(), 0u) << name << ": " << run.error_output();
        }
        EXPECT_EQ(count("reload"), c.reloads) << name;
        EXPECT_EQ(count("environment background-variable FFFDF6F0"), c.environments) << name;
        // Each webview is closed: the lost one before the new one is made, the last one with the
        // window, first.
        EXPECT_EQ(count("close"), c.environments) << name;
        // The new one is made once the runtime's event that told of the loss has returned.
        int told = 0, handled = 0, environments = 0;
        for (const std::string& line : log()) {
            if (line == "environment background-variable FFFDF6F0" && ++environments == 2) {
                EXPECT_EQ(handled, told) << name;
                break;
            }
            told += line.rfind("fail ", 0) == 0;
            handled += line.rfind("handled ", 0) == 0;
        }
    }
}

// Started by the elevated restart, whose standard error reaches no one: a webview lost for good
// ends the program with the cause in a box, shown once the runtime's event has returned.
TEST_F(WindowTest, AWebviewLostForGoodIsToldInABoxWhereStandardErrorReachesNoOne) {
    const std::wstring handed = runtime_.location() + L"\\handed";
    std::filesystem::create_directories(std::filesystem::path(handed));
    SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_PLAY", L"browser-exit-always");
    ProgramRun run(L" --data-folder \"" + handed + L"\"");
    ASSERT_NE(shown(run), nullptr) << run.error_output();
    HWND box = nullptr;
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         !box && !run.ended() && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms)) {
        box = run.window(L"#32770");
    }
    ASSERT_NE(box, nullptr) << read_file(log_);
    // Both failures were told and their events have returned.
    EXPECT_EQ(count("fail browser"), 2) << read_file(log_);
    EXPECT_EQ(count("handled browser"), 2) << read_file(log_);
    wchar_t text[1024] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    EXPECT_EQ(velmar::platform::win32::to_utf8(text),
              "Velmar · 环境检测 已停止：网页视图的浏览器进程意外结束");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(run.wait(20s));
    EXPECT_EQ(run.exit_code(), 1u);
}

TEST_F(WindowTest, AnAnswerReachesOnlyTheDocumentThatAsked) {
    SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_PLAY", L"answers");
    ProgramRun run;
    HWND window = shown(run);
    ASSERT_NE(window, nullptr) << run.error_output();
    // The first document's message box: it answers when it is closed, after the second document
    // has called with the same number.
    HWND box = nullptr;
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         !box && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
        box = run.window(L"#32770");
    }
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(logged("call 1 app_info"));
    ASSERT_TRUE(logged("box seen"));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(logged("call 2 app_info")) << read_file(log_);

    std::vector<std::string> answers;
    for (const std::string& line : log()) {
        if (line.rfind("answer ", 0) == 0) answers.push_back(line.substr(0, 30));
    }
    EXPECT_EQ(answers, (std::vector<std::string>{R"(answer {"seq":1,"ok":true,"tex)",
                                                 R"(answer {"seq":2,"ok":true,"tex)"}))
        << read_file(log_);
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.wait(20s));
}

TEST_F(WindowTest, AWebviewThatCannotBeMadeIsTriedOnceMoreFromANewEnvironment) {
    struct Case {
        const wchar_t* play;
        bool opens;
        std::ptrdiff_t environments, controllers;
    };
    const Case cases[] = {
        {L"controller-fails-once", true, 2, 2},
        // A browser process that runs with other options stays so: no second try.
        {L"controller-invalid-state", false, 1, 1},
    };
    for (const Case& c : cases) {
        const std::string name = velmar::platform::win32::to_utf8(c.play);
        DeleteFileW(log_.c_str());
        SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_PLAY", c.play);
        ProgramRun run;
        if (c.opens) {
            HWND window = shown(run);
            ASSERT_NE(window, nullptr) << name << ": " << run.error_output();
            ASSERT_TRUE(logged("started")) << name;
            PostMessageW(window, WM_CLOSE, 0, 0);
            ASSERT_TRUE(run.wait(20s)) << name;
            EXPECT_EQ(run.exit_code(), 0u) << name << ": " << run.error_output();
        } else {
            ASSERT_TRUE(run.wait(20s)) << name;
            EXPECT_EQ(run.exit_code(), 1u) << name;
            EXPECT_EQ(
                run.error_output().rfind("启动 Velmar · 环境检测 失败: 无法创建网页视图：", 0), 0u)
                << run.error_output();
        }
        EXPECT_EQ(count("environment background-variable FFFDF6F0"), c.environments) << name;
        const auto lines = log();
        const auto controllers = std::count_if(lines.begin(), lines.end(), [](const auto& line) {
            return line.rfind("controller", 0) == 0;
        });
        EXPECT_EQ(controllers, c.controllers) << name;
    }
}

// A runtime installed for the whole machine, as its installer lays it out and records it; the only
// kind an elevated instance takes.
class MachineRuntime {
  public:
    MachineRuntime() {
        wchar_t* programs = nullptr;
        SHGetKnownFolderPath(FOLDERID_ProgramFilesX86, 0, nullptr, &programs);
        folder_ = std::wstring(programs) + L"\\Microsoft\\EdgeWebView\\Application\\" +
                  StandInRuntime::version;
        CoTaskMemFree(programs);
        std::filesystem::create_directories(std::filesystem::path(folder_ + L"\\EBWebView\\x64"));
        CopyFileW(velmar::platform::win32::to_wide(VELMAR_STAND_IN_WEBVIEW)->c_str(),
                  (folder_ + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll").c_str(), FALSE);
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, runtime_key, 0, nullptr, 0,
                        KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr);
        RegSetValueExW(key, L"pv", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(StandInRuntime::version),
                       static_cast<DWORD>((wcslen(StandInRuntime::version) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    MachineRuntime(const MachineRuntime&) = delete;
    MachineRuntime& operator=(const MachineRuntime&) = delete;
    ~MachineRuntime() {
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, runtime_key, KEY_WOW64_32KEY, 0);
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(folder_), ignored);
    }

  private:
    std::wstring folder_;
};

// The answer the page got to its call number 1, as the stand-in noted it; empty for none.
std::string first_answer(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.rfind("answer {\"seq\":1,", 0) == 0) return line.substr(7);
    }
    return "";
}

// Every window main on the screen, of whichever instance.
std::vector<HWND> main_windows() {
    std::vector<HWND> found;
    EnumWindows(
        [](HWND hwnd, LPARAM param) {
            if (class_of(hwnd) == "VelmarWindow" && IsWindowVisible(hwnd))
                reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The main windows once there is one, or none when none shows within the time.
std::vector<HWND> main_windows_within(std::chrono::milliseconds time) {
    std::vector<HWND> found;
    for (auto deadline = std::chrono::steady_clock::now() + time;
         found.empty() && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(50ms)) {
        found = main_windows();
    }
    return found;
}

TEST_F(WindowTest, TheRestartIsAskedForAfterTheEventAndTheNewInstanceTakesOver) {
    const MachineRuntime machine;
    SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_PLAY", L"relaunch");
    ProgramRun run;
    ASSERT_NE(shown(run), nullptr) << run.error_output();
    ASSERT_TRUE(run.wait(20s)) << read_file(log_);
    EXPECT_EQ(run.exit_code(), 0u) << run.error_output();
    // The prompt was asked for once the webview's event had returned, then the page answered.
    const auto delivered = position("delivered 1");
    EXPECT_GE(delivered, 0);
    const auto lines = log();
    const auto answered =
        std::find(lines.begin(), lines.end(), R"(answer {"seq":1,"ok":true,"text":"null"})");
    ASSERT_NE(answered, lines.end()) << read_file(log_);
    EXPECT_GT(answered - lines.begin(), delivered);
    // The elevated instance opens its window on the machine's runtime; this one has closed its own.
    const std::vector<HWND> restarted = main_windows_within(20s);
    ASSERT_EQ(restarted.size(), 1u) << read_file(log_);
    EXPECT_EQ(count("environment background-variable FFFDF6F0"), 2);
    DWORD pid = 0;
    GetWindowThreadProcessId(restarted[0], &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageW(restarted[0], WM_CLOSE, 0, 0);
    if (process) {
        EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
        CloseHandle(process);
    }
}

TEST_F(WindowTest, NoRestartIsStartedWhereItCouldNotOpenOrIsNotNeeded) {
    struct Case {
        const char* name;
        bool elevated;
        const char* answer;  // how the answer begins
    };
    const Case cases[] = {
        // The only runtime is the user's, which an elevated instance refuses: it would not open.
        {"a runtime for this user only", false,
         R"({"seq":1,"ok":false,"text":"以管理员身份重启失败：WebView2 运行时只为当前用户安装，)"},
        // An elevated instance, on the machine's runtime, which it takes.
        {"already elevated", true,
         R"({"seq":1,"ok":false,"text":"以管理员身份重启失败：程序已经以管理员身份运行"})"},
    };
    for (const Case& c : cases) {
        std::optional<MachineRuntime> machine;
        if (c.elevated) machine.emplace();
        DeleteFileW(log_.c_str());
        SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_PLAY", L"relaunch");
        ProgramRun run(L"", c.elevated);
        HWND window = shown(run);
        ASSERT_NE(window, nullptr) << c.name << ": " << run.error_output();
        ASSERT_TRUE(logged("delivered 1")) << c.name;
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             first_answer(log()).empty() && std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(20ms)) {
        }
        EXPECT_EQ(first_answer(log()).rfind(c.answer, 0), 0u)
            << c.name << ": " << first_answer(log());
        // Nothing was started, and this instance keeps running.
        std::this_thread::sleep_for(1s);
        EXPECT_FALSE(run.ended()) << c.name;
        EXPECT_EQ(main_windows().size(), 1u) << c.name;
        EXPECT_EQ(count("environment background-variable FFFDF6F0"), 1) << c.name;
        PostMessageW(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(run.wait(20s)) << c.name;
        EXPECT_EQ(run.exit_code(), 0u) << c.name << ": " << run.error_output();
    }
}

// Run on screens of several sizes and DPIs (VELMAR_TEST_DPI, which it sets for the wine prefix
// of its run): the window opens at its size where that fits the work area, else at as much as
// fits, centred, so that every part of the page can be reached.
TEST_F(WindowTest, OpensInsideTheWorkAreaOfItsScreen) {
    see_physical_pixels();
    DWORD dpi = 96;
    wchar_t asked[16] = L"";
    if (GetEnvironmentVariableW(L"VELMAR_TEST_DPI", asked, 16) > 0) {
        dpi = static_cast<DWORD>(std::wcstoul(asked, nullptr, 10));
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi,
                        sizeof dpi);
    }
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const int width =
        std::min<int>(MulDiv(1180, static_cast<int>(dpi), 96), work.right - work.left);
    const int height =
        std::min<int>(MulDiv(800, static_cast<int>(dpi), 96), work.bottom - work.top);

    ProgramRun run;
    HWND window = shown(run);
    ASSERT_NE(window, nullptr) << run.error_output();
    ASSERT_TRUE(logged("started"));
    RECT at{};
    GetWindowRect(window, &at);
    EXPECT_EQ(at.right - at.left, width) << dpi << " dpi";
    EXPECT_EQ(at.bottom - at.top, height) << dpi << " dpi";
    EXPECT_GE(at.left, work.left);
    EXPECT_GE(at.top, work.top);
    EXPECT_LE(at.right, work.right);
    EXPECT_LE(at.bottom, work.bottom);
    EXPECT_LE(std::abs((at.left - work.left) - (work.right - at.right)), 1);
    EXPECT_GE(position("bounds 0 0 " + std::to_string(width) + " " + std::to_string(height)), 0)
        << read_file(log_);
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.wait(20s));
    EXPECT_EQ(run.exit_code(), 0u) << run.error_output();
}

// A window dragged onto a monitor of another DPI takes the system's suggested size only as far as
// it fits that monitor's work area (here a synthetic change to 150 %, 1770 x 1200).
TEST_F(WindowTest, AChangeOfDpiKeepsTheWindowOnTheWorkArea) {
    see_physical_pixels();
    SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_PLAY", L"dpi-change");
    ProgramRun run;
    HWND window = shown(run);
    ASSERT_NE(window, nullptr) << run.error_output();
    ASSERT_TRUE(logged("dpi changed"));
    const RECT work = work_area();
    const int width = std::min<int>(1770, work.right - work.left);
    const int height = std::min<int>(1200, work.bottom - work.top);
    RECT at{};
    GetWindowRect(window, &at);
    EXPECT_EQ(at.right - at.left, width);
    EXPECT_EQ(at.bottom - at.top, height);
    EXPECT_GE(at.left, work.left);
    EXPECT_GE(at.top, work.top);
    EXPECT_LE(at.right, work.right);
    EXPECT_LE(at.bottom, work.bottom);
    EXPECT_GE(position("bounds 0 0 " + std::to_string(width) + " " + std::to_string(height)), 0)
        << read_file(log_);
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.wait(20s));
}

// The desktop shell may be busy or hung: addresses and folders are handed to it once the
// webview's event that brought the call has returned, and the call is answered then.
TEST_F(WindowTest, TheOpenerIsAskedOnceTheWebviewsEventHasReturned) {
    const MailHandler mail(L"\"" + velmar::platform::win32::to_wide(TEST_CHILD).value() +
                           L"\" exit 0");
    SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_PLAY", L"opener");
    ProgramRun run;
    HWND window = shown(run);
    ASSERT_NE(window, nullptr) << run.error_output();
    for (int seq = 1; seq <= 4; ++seq) {
        const std::string answer = "answer {\"seq\":" + std::to_string(seq) + ",";
        std::ptrdiff_t answered = -1;
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             answered < 0 && std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(20ms)) {
            const auto lines = log();
            const auto found = std::find_if(lines.begin(), lines.end(), [&](const auto& line) {
                return line.rfind(answer, 0) == 0;
            });
            if (found != lines.end()) answered = found - lines.begin();
        }
        EXPECT_GT(answered, position("delivered " + std::to_string(seq))) << seq << "\n"
                                                                          << read_file(log_);
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.wait(20s));
}

// The collector stand-in where the system's PowerShell is, hanging as a stuck scan does; the
// program there before is put back when it goes.
class HangingCollector {
  public:
    explicit HangingCollector(const std::wstring& pids)
        : program_(velmar::platform::win32::to_wide(velmar::platform::system_powershell_program())
                       .value()),
          saved_(program_ + L".velmar-saved") {
        std::filesystem::create_directories(std::filesystem::path(program_).parent_path());
        MoveFileW(program_.c_str(), saved_.c_str());
        CopyFileW(velmar::platform::win32::to_wide(STAND_IN_POWERSHELL)->c_str(), program_.c_str(),
                  FALSE);
        std::ofstream(std::filesystem::path(program_ + L".settings"), std::ios::binary)
            << "STAND_IN_MODE=hang\nSTAND_IN_SCRIPT=" << SCRIPT_SOURCE
            << "\nSTAND_IN_PIDS=" << velmar::platform::win32::to_utf8(pids)
            << "\nSTAND_IN_MODULE_PATH=C:\\windows\\system32\\WindowsPowerShell\\v1.0\\Modules;"
               "C:\\Program Files\\WindowsPowerShell\\Modules\n";
    }
    HangingCollector(const HangingCollector&) = delete;
    HangingCollector& operator=(const HangingCollector&) = delete;
    ~HangingCollector() {
        DeleteFileW(program_.c_str());
        DeleteFileW((program_ + L".settings").c_str());
        MoveFileW(saved_.c_str(), program_.c_str());
    }

  private:
    std::wstring program_, saved_;
};

// The run folders in the user's temporary folder and in the protected one.
std::vector<std::wstring> run_folders() {
    wchar_t user[MAX_PATH] = L"", windows[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, user);
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::vector<std::wstring> found;
    for (const std::wstring& folder : {std::wstring(user), std::wstring(windows) + L"\\Temp"}) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
            if (entry.path().filename().wstring().rfind(L"velmar-envcheck-", 0) == 0)
                found.push_back(entry.path().wstring());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool process_ended(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return true;
    const bool ended = WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

TEST_F(WindowTest, NothingOfAScanUnderWayIsLeftWhenTheProgramEnds) {
    const MachineRuntime machine;  // where the elevated restart takes its runtime
    const std::wstring pids = runtime_.location() + L"\\collector.pids";
    const HangingCollector collector(pids);
    struct Case {
        const wchar_t* play;
        bool restart;  // ended by the elevated restart, else by closing the window
    };
    for (const Case& c : {Case{L"scan", false}, Case{L"scan-relaunch", true}}) {
        const std::string name = velmar::platform::win32::to_utf8(c.play);
        DeleteFileW(log_.c_str());
        DeleteFileW(pids.c_str());
        const auto before = run_folders();
        SetEnvironmentVariableW(L"VELMAR_TEST_WEBVIEW_PLAY", c.play);
        SetEnvironmentVariableW(L"VELMAR_TEST_WAIT_FOR", pids.c_str());
        ProgramRun run;
        HWND window = shown(run);
        ASSERT_NE(window, nullptr) << name << ": " << run.error_output();
        std::istringstream noted;
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             read_file(pids).find('\n') == std::string::npos &&
             std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(20ms)) {
        }
        noted.str(read_file(pids));
        DWORD collector_pid = 0, grandchild = 0;
        ASSERT_TRUE(noted >> collector_pid >> grandchild) << name << ": " << read_file(log_);
        EXPECT_NE(run_folders(), before) << name;
        if (!c.restart) PostMessageW(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(run.wait(20s)) << name;
        EXPECT_EQ(run.exit_code(), 0u) << name << ": " << run.error_output();
        EXPECT_EQ(run_folders(), before) << name;
        EXPECT_TRUE(process_ended(collector_pid)) << name;
        EXPECT_TRUE(process_ended(grandchild)) << name;
        if (c.restart) {
            const std::vector<HWND> restarted = main_windows_within(20s);
            ASSERT_EQ(restarted.size(), 1u) << read_file(log_);
            DWORD pid = 0;
            GetWindowThreadProcessId(restarted[0], &pid);
            PostMessageW(restarted[0], WM_CLOSE, 0, 0);
            EXPECT_TRUE(process_ended(pid));
        }
    }
    SetEnvironmentVariableW(L"VELMAR_TEST_WAIT_FOR", nullptr);
}

// The elevated restart's instance shares the data folder with the one before, whose browser
// process may still be closing: while it runs, the runtime refuses another with other options.
TEST_F(WindowTest, TheRestartedInstanceWaitsForTheBrowserOfTheOneBefore) {
    const MachineRuntime machine;
    const std::wstring handed = runtime_.location() + L"\\handed";
    std::filesystem::create_directories(std::filesystem::path(handed));
    struct Case {
        const char* name;
        const wchar_t* browser_lives;  // ms
        bool restarted;
        bool opens;
        std::ptrdiff_t least_refusals, most_refusals;
    };
    const Case cases[] = {
        {"restarted, the browser before ends soon", L"4000", true, true, 1, 100},
        {"restarted, it never ends", L"60000", true, false, 2, 100},
        // Another instance's browser that runs on: nothing to wait for.
        {"started by the user", L"60000", false, false, 1, 1},
    };
    const std::wstring child = velmar::platform::win32::to_wide(TEST_CHILD).value();
    for (const Case& c : cases) {
        DeleteFileW(log_.c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION browser{};
        std::wstring line = L"\"" + child + L"\" sleep " + c.browser_lives;
        ASSERT_TRUE(CreateProcessW(child.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &browser));
        SetEnvironmentVariableW(L"VELMAR_TEST_PREVIOUS_BROWSER",
                                std::to_wstring(browser.dwProcessId).c_str());
        {
            ProgramRun run(c.restarted ? L" --data-folder \"" + handed + L"\"" : L"", true);
            if (c.opens) {
                HWND window = shown(run);
                ASSERT_NE(window, nullptr) << c.name << ": " << run.error_output();
                EXPECT_TRUE(logged("started")) << c.name;
                PostMessageW(window, WM_CLOSE, 0, 0);
                ASSERT_TRUE(run.wait(20s)) << c.name;
                EXPECT_EQ(run.exit_code(), 0u) << c.name << ": " << run.error_output();
            } else {
                // A restarted instance shows its start failure in a box as well.
                for (auto deadline = std::chrono::steady_clock::now() + 30s;
                     !run.ended() && std::chrono::steady_clock::now() < deadline;
                     std::this_thread::sleep_for(50ms)) {
                    if (HWND box = run.window(L"#32770")) PostMessageW(box, WM_COMMAND, IDOK, 0);
                }
                ASSERT_TRUE(run.wait(5s)) << c.name;
                EXPECT_EQ(run.exit_code(), 1u) << c.name;
                EXPECT_EQ(run.error_output().rfind(
                              "启动 Velmar · 环境检测 失败: 无法创建 WebView2 环境：", 0),
                          0u)
                    << c.name << ": " << run.error_output();
            }
        }
        const auto refused = count("environment refused invalid-state");
        EXPECT_GE(refused, c.least_refusals) << c.name;
        EXPECT_LE(refused, c.most_refusals) << c.name;
        TerminateProcess(browser.hProcess, 0);
        CloseHandle(browser.hThread);
        CloseHandle(browser.hProcess);
    }
    SetEnvironmentVariableW(L"VELMAR_TEST_PREVIOUS_BROWSER", nullptr);
}

}  // namespace
