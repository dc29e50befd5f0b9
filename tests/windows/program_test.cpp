// The program file users run: one GUI executable that imports only libraries Windows always takes
// from System32, carries the same resources as this test program, finds a WebView2 runtime (a
// stand-in of ours) wherever its records and an administrator's settings place one, and without one it may use ends with the
// start-failure text, a non-zero exit code and no window.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <shlobj.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/wide.hpp"
#include "platform/window_icon.hpp"
#include "known_folder.hpp"
#include "program_run.hpp"

namespace {

using namespace std::chrono_literals;

// Copies sizeof(T) bytes at offset out of the file's bytes. When they would run past the end, a
// value-initialised T comes back instead. Reads outside the file therefore give zeros: a header
// offset of 0, for example, fails the signature check that follows.
template <class T>
T at(const std::string& b, std::size_t offset) {
    T v{};
    if (offset + sizeof v <= b.size()) std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

// A zero subsystem and an empty import list mean the file was not read as a 64-bit PE image.
struct PeFacts {
    WORD subsystem = 0;
    std::vector<std::string> imports;
};

// Reads the headers and the import table of a 64-bit PE file.
PeFacts read_pe(const std::string& file) {
    // 0x3c is the PE format's e_lfanew field, the offset of the NT headers. They start with the
    // signature, then come the file header and the optional header.
    PeFacts facts;
    const auto nt = at<std::uint32_t>(file, 0x3c);
    if (at<std::uint32_t>(file, nt) != IMAGE_NT_SIGNATURE) return facts;
    const auto header = at<IMAGE_FILE_HEADER>(file, nt + 4);
    const std::size_t optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
    const auto opt = at<IMAGE_OPTIONAL_HEADER64>(file, optional);
    // Only the 64-bit optional header layout is read. Any other Magic leaves facts empty.
    if (opt.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) return facts;
    facts.subsystem = opt.Subsystem;
    // The section table starts right after the optional header, whose size the file header gives.
    const std::size_t sections = optional + header.SizeOfOptionalHeader;
    // Maps an RVA to a file offset through the section that contains it. Example: RVA 0x2050 in a
    // section at VirtualAddress 0x2000 with PointerToRawData 0x1200 gives 0x1250. It returns 0
    // when no section matches, and that 0 also ends the import loop.
    auto to_offset = [&](DWORD rva) -> std::size_t {
        for (WORD i = 0; i < header.NumberOfSections; ++i) {
            const auto s =
                at<IMAGE_SECTION_HEADER>(file, sections + i * sizeof(IMAGE_SECTION_HEADER));
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.Misc.VirtualSize)
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        return 0;
    };
    const DWORD imports = opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    // Import descriptors follow one another until the one whose Name is 0, which ends the table.
    for (std::size_t d = to_offset(imports); d; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto entry = at<IMAGE_IMPORT_DESCRIPTOR>(file, d);
        if (entry.Name == 0) break;
        const std::size_t name = to_offset(entry.Name);
        // Each library name is a null-terminated string at the mapped offset of entry.Name.
        facts.imports.emplace_back(file.c_str() + name);
    }
    return facts;
}

// The libraries Windows 10 and 11 always map from System32 (the KnownDLLs of the session
// manager), and ntdll, which is in every process before the program's imports are read. Any other
// static import is looked for in the program's own folder first.
bool is_known_library(std::string dll) {
    // Import names may be in any case, so the name is lowercased before it is compared against the
    // whole names in the list.
    for (char& c : dll) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const char* const known[] = {
        "advapi32.dll", "clbcatq.dll",  "combase.dll", "comdlg32.dll", "coml2.dll",
        "difxapi.dll",  "gdi32.dll",    "gdiplus.dll", "imagehlp.dll", "imm32.dll",
        "kernel32.dll", "msctf.dll",    "msvcrt.dll",  "normaliz.dll", "nsi.dll",
        "ole32.dll",    "oleaut32.dll", "psapi.dll",   "rpcrt4.dll",   "sechost.dll",
        "setupapi.dll", "shcore.dll",   "shell32.dll", "shlwapi.dll",  "user32.dll",
        "wldap32.dll",  "ws2_32.dll",   "ntdll.dll"};
    for (const char* k : known) {
        if (dll == k) return true;
    }
    return false;
}

// The size check rejects a file too small to be the program. The non-empty check also catches
// read_pe failing, which would otherwise pass the import loop vacuously.
TEST(ProgramFile, IsOneWindowedProgramImportingOnlyKnownSystemLibraries) {
    const std::string file = read_file(program());
    ASSERT_GT(file.size(), 4096u);
    const PeFacts pe = read_pe(file);
    EXPECT_EQ(pe.subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    ASSERT_FALSE(pe.imports.empty());
    for (const std::string& dll : pe.imports) {
        EXPECT_TRUE(is_known_library(dll)) << dll << " is not a known DLL of the system";
    }
}

// Returns a resource's raw bytes. A null module means the test program itself. An empty result
// stands for a resource that is not there.
std::string resource(HMODULE module, LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    return loaded ? std::string(static_cast<const char*>(LockResource(loaded)),
                                SizeofResource(module, found))
                  : std::string();
}

TEST(ProgramFile, CarriesTheIconVersionBlockAndManifest) {
    // Loading the program as a data file and image resource gives access to its resources without
    // running its code.
    HMODULE exe = LoadLibraryExW(program().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe, nullptr);
    const auto icon_group = MAKEINTRESOURCEW(velmar::platform::kAppIconId);
    struct Kind {
        LPCWSTR type, name;
    };
    for (const Kind& k : {Kind{RT_GROUP_ICON, icon_group}, Kind{RT_VERSION, MAKEINTRESOURCEW(1)},
                          Kind{RT_MANIFEST, MAKEINTRESOURCEW(1)}}) {
        // The test program's own copy must exist, so that two missing resources cannot compare
        // equal.
        const std::string ours = resource(nullptr, k.type, k.name);
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(resource(exe, k.type, k.name), ours);
    }
    // Each image of the group, by the identifier the group names.
    const std::string group = resource(nullptr, RT_GROUP_ICON, icon_group);
    // A group icon resource has a 6-byte header with the image count at offset 4, followed by
    // 14-byte entries whose last WORD, at offset 12, is the image's RT_ICON id. The third entry's
    // id, for example, sits at 6 + 2·14 + 12 = 46.
    const WORD count = at<WORD>(group, 4);
    EXPECT_EQ(count, 6);
    for (WORD i = 0; i < count; ++i) {
        const WORD id = at<WORD>(group, 6 + i * 14 + 12);
        EXPECT_EQ(resource(exe, RT_ICON, MAKEINTRESOURCEW(id)),
                  resource(nullptr, RT_ICON, MAKEINTRESOURCEW(id)))
            << id;
    }
    FreeLibrary(exe);
}

// finished is false when the 20 s deadline passed and the process was terminated with code 99.
// window_seen is set by any visible top-level window of the process id.
struct Started {
    DWORD exit_code = 0;
    std::string error_output;
    bool window_seen = false;
    bool finished = false;
};

// How the program is started: as the signed-in user (wine, like Windows, gives an administrator
// a limited token linked to the full one) or with the full token, as the elevated restart is.
enum class Rights { standard, elevated };

// Passed to note_window through EnumWindows' LPARAM.
struct Watch {
    DWORD pid;
    Started* run;
    const std::function<void(HWND)>* on_window;
};

// Always returns TRUE, so every window is visited. start calls this on every 10 ms pass, so
// on_window can get the same window several times until it closes.
BOOL CALLBACK note_window(HWND hwnd, LPARAM param) {
    auto* watch = reinterpret_cast<Watch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == watch->pid && IsWindowVisible(hwnd)) {
        watch->run->window_seen = true;
        if (*watch->on_window) (*watch->on_window)(hwnd);
    }
    return TRUE;
}

// Starts the program with `arguments` and its standard error on a pipe; watches for a visible
// window of it until it ends, handing each one seen to `on_window`.
Started start(const std::wstring& arguments, Rights rights = Rights::elevated,
              const std::function<void(HWND)>& on_window = {}) {
    Started run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
    // Only the write end is inheritable, so the child gets nothing but its standard error.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = write_end;
    // The quoted program path is followed directly by arguments, so callers start them with a
    // space.
    std::wstring line = L"\"" + program() + L"\"" + arguments;
    PROCESS_INFORMATION info{};
    // Only Rights::standard asks for a standard user token. If standard_user_token yields none,
    // the program starts with the test's own token.
    HANDLE token = rights == Rights::standard ? standard_user_token() : nullptr;
    const BOOL started =
        token ? CreateProcessAsUserW(token, program().c_str(), line.data(), nullptr, nullptr, TRUE,
                                     0, nullptr, nullptr, &startup, &info)
              : CreateProcessW(program().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &info);
    if (token) CloseHandle(token);
    // Our copy of the write end has to be closed. Otherwise the pipe keeps a writer after the
    // child ends, and the reader's ReadFile never returns.
    CloseHandle(write_end);
    if (!started) {
        CloseHandle(read_end);
        return run;
    }
    // The reader writes only error_output, while the loop below writes window_seen. It is joined
    // before run is returned.
    std::thread reader([&] {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
            run.error_output.append(buffer, got);
    });
    Watch watch{info.dwProcessId, &run, &on_window};
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Each 10 ms without an exit, windows are enumerated. Past the deadline the process is
    // terminated with 99 and the loop stops.
    while (WaitForSingleObject(info.hProcess, 10) == WAIT_TIMEOUT) {
        EnumWindows(&note_window, reinterpret_cast<LPARAM>(&watch));
        if (std::chrono::steady_clock::now() > deadline) {
            TerminateProcess(info.hProcess, 99);
            break;
        }
    }
    // finished is worked out from the clock, not the exit code, so a process that ends on its own
    // before the deadline counts as finished whatever code it returns.
    run.finished = std::chrono::steady_clock::now() <= deadline;
    GetExitCodeProcess(info.hProcess, &run.exit_code);
    reader.join();
    CloseHandle(read_end);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return run;
}

// The start-failure text must begin with failure_prefix; nothing_installed is the cause it gives
// when no runtime is found.
constexpr char failure_prefix[] = "启动 Velmar · 环境检测 失败: ";
constexpr char nothing_installed[] = "未安装 WebView2 运行时";

// What the runtime's updater records, in the user's hive or the machine's (whose records a
// 32-bit updater writes into the 32-bit view).
const std::wstring updater = L"SOFTWARE\\Microsoft\\EdgeUpdate\\";
// Channel keys under the updater's Clients and ClientState. runtime_channel is the default, and
// canary_channel is used by the release-channel preference case.
const std::wstring runtime_channel = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
const std::wstring canary_channel = L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
// Each setting is a subkey. Its value name is either a program's file name or "*" for every
// program.
const std::wstring policies = L"SOFTWARE\\Policies\\Microsoft\\Edge\\WebView2\\";

// view 0 is the default registry view; clients and client_state pass KEY_WOW64_32KEY for the
// machine hive.
struct Value {
    HKEY root;
    std::wstring key, name, data;
    REGSAM view = 0;
};

// Clients values such as pv and location, under the channel's key.
Value clients(HKEY root, const wchar_t* name, std::wstring data,
              const std::wstring& channel = runtime_channel) {
    return {root, updater + L"Clients\\" + channel, name, std::move(data),
            root == HKEY_LOCAL_MACHINE ? REGSAM{KEY_WOW64_32KEY} : REGSAM{0}};
}

// ClientState stores a runtime's folder in the EBWebView value.
Value client_state(HKEY root, std::wstring folder, const std::wstring& channel = runtime_channel) {
    return {root, updater + L"ClientState\\" + channel, L"EBWebView", std::move(folder),
            root == HKEY_LOCAL_MACHINE ? REGSAM{KEY_WOW64_32KEY} : REGSAM{0}};
}

// Policies always use the default registry view.
Value policy(HKEY root, const wchar_t* setting, const wchar_t* name, std::wstring data) {
    return {root, policies + setting, name, std::move(data)};
}

// Registry values set for one test; their keys are removed again when it ends.
class Registry {
  public:
    // Creates or opens each key and writes a REG_SZ whose size counts the terminating null: "abc"
    // is (3 + 1) · 2 = 8 bytes.
    explicit Registry(std::vector<Value> values) : values_(std::move(values)) {
        for (const Value& v : values_) {
            HKEY key = nullptr;
            RegCreateKeyExW(v.root, v.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | v.view, nullptr,
                            &key, nullptr);
            RegSetValueExW(key, v.name.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(v.data.c_str()),
                           static_cast<DWORD>((v.data.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    ~Registry() {
        // Each value's whole key is deleted. Values sharing a key make later deletes of it fail
        // without effect. Parent keys created on the way, such as Clients, stay.
        for (const Value& v : values_) RegDeleteKeyExW(v.root, v.key.c_str(), v.view, 0);
    }

  private:
    std::vector<Value> values_;
};

// An environment variable set for one test.
class Variable {
  public:
    // The variable is set in the test process, and start passes no environment, so the child
    // inherits it. The destructor removes it rather than restoring an earlier value. name_ is only
    // a pointer, so the caller's string must outlive this object.
    Variable(const wchar_t* name, const std::wstring& value) : name_(name) {
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~Variable() { SetEnvironmentVariableW(name_, nullptr); }

  private:
    const wchar_t* name_;
};

// Takes a name under the temp folder, for example "velmar-calls-1234". The process id keeps
// concurrent test processes apart.
std::wstring scratch(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"velmar-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
}

std::string utf8(const std::wstring& text) {
    return velmar::platform::win32::to_utf8(text);
}

// The data folder the runtime must be given when no other folder is chosen, as expect_run compares
// it.
std::wstring default_data_folder() {
    return known_folder(FOLDERID_LocalAppData) + L"\\com.tarnwell.dovka";
}

#ifdef VELMAR_STAND_IN_RUNTIME
// A copy of the stand-in where a runtime's folder has its client library; removed at the end.
class Installed {
  public:
    explicit Installed(std::wstring folder, const char* stand_in = VELMAR_STAND_IN_RUNTIME)
        : folder_(std::move(folder)) {
        const std::wstring x64 = folder_ + L"\\EBWebView\\x64";
        std::filesystem::create_directories(std::filesystem::path(x64));
        CopyFileW(velmar::platform::win32::to_wide(stand_in)->c_str(), library().c_str(), FALSE);
    }
    ~Installed() {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(folder_), ignored);
    }
    const std::wstring& folder() const { return folder_; }
    std::wstring library() const {
        return folder_ + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
    }

  private:
    std::wstring folder_;
};

// One call of the runtime's entry as the stand-in wrote it down: "library", "reuse", "kind",
// "folder", "arguments", "target", "scheme", "variables".
using Call = std::map<std::string, std::string>;

struct RuntimeRun {
    Started run;
    std::vector<Call> calls;
};

// Starts the program with the stand-in failing as `fail` says and reads back what it was called
// with.
RuntimeRun run_runtime(Rights rights, const std::wstring& arguments = L"",
                       const wchar_t* fail = L"later") {
    // Any log left by an earlier run is deleted first, so only this run's calls are read back.
    const std::wstring log = scratch(L"calls") + L".log";
    DeleteFileW(log.c_str());
    RuntimeRun out;
    {
        Variable logged(L"VELMAR_TEST_RUNTIME_LOG", log);
        Variable failing(L"VELMAR_TEST_RUNTIME_FAIL", fail);
        out.run = start(arguments, rights);
    }
    std::istringstream lines(read_file(log));
    // Each line is "key value". A "library" line opens a new Call, lines before the first one are
    // dropped, and a line without a space stores an empty value. For example, "library C:\a.dll"
    // followed by "kind 1" gives one Call with both keys.
    for (std::string line; std::getline(lines, line);) {
        const auto cut = line.find(' ');
        const std::string key = line.substr(0, cut);
        if (key == "library") out.calls.emplace_back();
        if (!out.calls.empty())
            out.calls.back()[key] = cut == std::string::npos ? "" : line.substr(cut + 1);
    }
    DeleteFileW(log.c_str());
    return out;
}

const char* rights_name(Rights rights) {
    return rights == Rights::standard ? "standard" : "elevated";
}

// Every run ends after the stand-in's failure, having called it with `library` and the data
// folder and arguments given, or fails to start with `cause` before any call.
struct Expected {
    // The defaults let table rows give just a library, or a library with kind, folder and
    // arguments. A default Expected, with neither library nor cause, is filled in by the caller.
    Expected(std::wstring library = {}, std::string cause = {}, int kind = 0,
             std::wstring folder = {}, std::string arguments = {})
        : library(std::move(library)),
          cause(std::move(cause)),
          kind(kind),
          folder(std::move(folder)),
          arguments(std::move(arguments)) {}
    std::wstring library;  // empty: no call
    std::string cause;     // part of the start-failure text, when no call is made
    int kind;
    std::wstring folder;  // empty: our own
    std::string arguments;
};

// Every run, with a call or without one, must finish, exit non-zero, show no window and write text
// starting with failure_prefix.
void expect_run(const RuntimeRun& r, const Expected& e, const std::string& name) {
    ASSERT_TRUE(r.run.finished) << name;
    EXPECT_NE(r.run.exit_code, 0u) << name;
    EXPECT_FALSE(r.run.window_seen) << name;
    EXPECT_EQ(r.run.error_output.rfind(failure_prefix, 0), 0u)
        << name << ": " << r.run.error_output;
    if (e.library.empty()) {
        EXPECT_TRUE(r.calls.empty()) << name;
        EXPECT_NE(r.run.error_output.find(e.cause), std::string::npos)
            << name << ": " << r.run.error_output;
        return;
    }
    ASSERT_FALSE(r.calls.empty()) << name << ": " << r.run.error_output;
    // Only the first call is compared. at throws for a missing key, and gtest reports that as a
    // failure.
    const Call& call = r.calls[0];
    EXPECT_EQ(call.at("library"), utf8(e.library)) << name;
    EXPECT_EQ(call.at("kind"), std::to_string(e.kind)) << name;
    // An empty expected folder means default_data_folder().
    EXPECT_EQ(call.at("folder"), utf8(e.folder.empty() ? default_data_folder() : e.folder)) << name;
    EXPECT_EQ(call.at("arguments"), e.arguments) << name;
}
#endif

// Every one of these argument forms, under either token, ends with the failure text and a trailing
// "\n". They include "--data-folder" without a value and with an extra argument after it, forms
// the hand-over tests treat as not valid.
TEST(StartUp, WithoutARuntimeTheProgramEndsWithTheFailureText) {
    // Arguments change nothing: the program has no options of its own.
    for (const wchar_t* arguments : {L"", L" --help", L" C:\\some\\file.json -x", L" --data-folder",
                                     L" --data-folder C:\\ -x"}) {
        for (Rights rights : {Rights::standard, Rights::elevated}) {
            const Started run = start(arguments, rights);
            ASSERT_TRUE(run.finished) << "still running after 20 s";
            EXPECT_NE(run.exit_code, 0u);
            EXPECT_FALSE(run.window_seen);
            EXPECT_EQ(run.error_output.rfind(failure_prefix, 0), 0u) << run.error_output;
            EXPECT_NE(run.error_output.find(nothing_installed), std::string::npos)
                << run.error_output;
            EXPECT_EQ(run.error_output.back(), '\n');
        }
    }
}

// The records point at a folder that does not exist, once with an all-zero version and once with
// an ordinary one. The cause must carry the suffix that says the recorded folder lacks the
// runtime.
TEST(StartUp, ARecordedRuntimeThatIsGoneOrRemovedIsNotUsed) {
    // What an uninstalled runtime leaves behind, and a record of a folder that is gone.
    for (const wchar_t* version : {L"0.0.0.0", L"130.0.2849.80"}) {
        Registry records({clients(HKEY_CURRENT_USER, L"pv", version),
                          clients(HKEY_CURRENT_USER, L"location", L"C:\\Nowhere\\Application"),
                          client_state(HKEY_CURRENT_USER, L"C:\\Nowhere\\Application\\131.0.1.1")});
        const Started run = start(L"", Rights::standard);
        ASSERT_TRUE(run.finished);
        EXPECT_NE(run.exit_code, 0u);
        EXPECT_FALSE(run.window_seen);
        EXPECT_EQ(run.error_output.rfind(failure_prefix, 0), 0u) << run.error_output;
        EXPECT_NE(run.error_output.find(std::string(nothing_installed) +
                                        "（Microsoft Edge WebView2 Runtime 的记录所指的文件夹中"
                                        "没有它）"),
                  std::string::npos)
            << run.error_output;
    }
}

#ifdef VELMAR_STAND_IN_RUNTIME
TEST(StartUp, TheLoaderStartsTheRecordedRuntimeWithOurDataFolderAndScheme) {
    // location names the parent folder and pv the version subfolder, as the runtime lays itself
    // out.
    const Installed runtime(scratch(L"runtime") + L"\\130.0.2849.80");
    Registry record({clients(HKEY_CURRENT_USER, L"pv", L"130.0.2849.80"),
                     clients(HKEY_CURRENT_USER, L"location", scratch(L"runtime"))});

    for (const wchar_t* mode : {L"at-once", L"later"}) {
        const RuntimeRun r = run_runtime(Rights::standard, L"", mode);
        expect_run(r, {runtime.library()}, utf8(mode));
        EXPECT_NE(r.run.error_output.find("无法创建 WebView2 环境："), std::string::npos)
            << r.run.error_output;
        ASSERT_FALSE(r.calls.empty());
        const Call& call = r.calls[0];
        EXPECT_EQ(call.size(), 8u);
        EXPECT_EQ(call.at("reuse"), "1");
        EXPECT_TRUE(std::regex_match(call.at("target"), std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
            << call.at("target");
        // Requests that name their origin (module scripts, fonts) come from our own page only.
        EXPECT_EQ(call.at("scheme"), "velmar secure 1 authority 1 origins 1 velmar://localhost");
    }
}

// Only a ClientState folder is recorded. "at-once" and "later" failures lead to a second call,
// while "invalid-state" ends after one. Each case checks its own error code in the text.
TEST(StartUp, ACreationThatFailsIsTriedOnceMoreUnlessOptionsClash) {
    const Installed runtime(scratch(L"runtime") + L"\\130.0.2849.80");
    Registry record({client_state(HKEY_CURRENT_USER, runtime.folder())});
    struct Case {
        const wchar_t* mode;
        std::size_t calls;
        const char* cause;
    };
    for (const Case& c : {Case{L"at-once", 2, "(os error -2147024891)"},
                          Case{L"later", 2, "(os error -2147024894)"},
                          Case{L"invalid-state", 1, "(os error -2147019873)"}}) {
        const RuntimeRun r = run_runtime(Rights::standard, L"", c.mode);
        expect_run(r, {runtime.library()}, utf8(c.mode));
        EXPECT_EQ(r.calls.size(), c.calls) << utf8(c.mode);
        EXPECT_NE(r.run.error_output.find(c.cause), std::string::npos) << r.run.error_output;
    }
}

TEST(StartUp, TheRuntimeIsFoundFromEachRecordLayout) {
    const std::wstring own = scratch(L"runtime");
    const std::wstring user_standard =
        known_folder(FOLDERID_LocalAppData) + L"\\Microsoft\\EdgeWebView\\Application";
    const std::wstring machine_standard =
        known_folder(FOLDERID_ProgramFilesX86) + L"\\Microsoft\\EdgeWebView\\Application";
    const std::wstring v1 = L"131.0.2903.40", v2 = L"130.0.2849.80";
    const Installed user_copy(own + L"\\" + v1);
    const Installed user_standard_copy(user_standard + L"\\" + v1);
    const Installed machine_copy(machine_standard + L"\\" + v2);
    const Installed newer_user_copy(own + L"\\999.0.0.0");
    const std::string only_for_user = "WebView2 运行时只为当前用户安装";

    struct Case {
        const char* name;
        std::vector<Value> records;
        Expected standard, elevated;
    };
    const Case cases[] = {
        {"per user: pv and location",
         {clients(HKEY_CURRENT_USER, L"pv", v1), clients(HKEY_CURRENT_USER, L"location", own)},
         {user_copy.library()},
         {L"", only_for_user}},
        {"per user: ClientState only",
         {client_state(HKEY_CURRENT_USER, user_copy.folder())},
         {user_copy.library()},
         {L"", only_for_user}},
        {"per user: pv only, the standard folder",
         {clients(HKEY_CURRENT_USER, L"pv", v1)},
         {user_standard_copy.library()},
         {L"", only_for_user}},
        {"per machine: ClientState only",
         {client_state(HKEY_LOCAL_MACHINE, machine_copy.folder())},
         {machine_copy.library()},
         {machine_copy.library()}},
        {"per machine: pv only, the standard folder",
         {clients(HKEY_LOCAL_MACHINE, L"pv", v2)},
         {machine_copy.library()},
         {machine_copy.library()}},
        {"a stale newest record",
         {clients(HKEY_CURRENT_USER, L"pv", L"999.0.0.1"),
          clients(HKEY_CURRENT_USER, L"location", own), clients(HKEY_LOCAL_MACHINE, L"pv", v2)},
         {machine_copy.library()},
         {machine_copy.library()}},
        {"a newer per-user runtime",
         {client_state(HKEY_CURRENT_USER, newer_user_copy.folder()),
          clients(HKEY_LOCAL_MACHINE, L"pv", v2)},
         {newer_user_copy.library()},
         {machine_copy.library()}},
        {"a machine record naming the user's folder",
         {client_state(HKEY_LOCAL_MACHINE, newer_user_copy.folder())},
         {newer_user_copy.library()},
         {L"", "位于 Program Files 文件夹之外"}},
        {"too old", {clients(HKEY_LOCAL_MACHINE, L"pv", L"109.0.1518.140")}, {}, {}},
    };
    // Created after the table is built but before any case runs, so the machine record in "too
    // old" finds its folder.
    const Installed old_copy(machine_standard + L"\\109.0.1518.140");
    for (const Case& c : cases) {
        // Each case's records exist only for that iteration.
        const Registry records(c.records);
        for (Rights rights : {Rights::standard, Rights::elevated}) {
            Expected e = rights == Rights::standard ? c.standard : c.elevated;
            // A default Expected stands for the "too old" cause, built from the installed old
            // version.
            if (e.library.empty() && e.cause.empty())
                e.cause = "WebView2 运行时 109.0.1518.140 版本过旧：需要 110.0.1587.40";
            expect_run(run_runtime(rights), e,
                       std::string(c.name) + " (" + rights_name(rights) + ")");
        }
    }
}

// Variables and user policies reach only standard runs, and elevated runs take the machine's
// record. A machine policy naming a folder under Program Files applies to both runs; one outside
// it is refused when elevated. Kind is 1 for a fixed-version folder and 0 otherwise.
TEST(StartUp, AdministratorsSettingsAreHonouredAndElevatedRunsTakeTheMachinesOnly) {
    const std::wstring machine_standard =
        known_folder(FOLDERID_ProgramFilesX86) + L"\\Microsoft\\EdgeWebView\\Application";
    const Installed machine_copy(machine_standard + L"\\130.0.2849.80");
    const Installed fixed(scratch(L"fixed"));
    const Installed old_fixed(scratch(L"old-fixed"), VELMAR_STAND_IN_OLD_RUNTIME);
    const Installed fixed_in_program_files(known_folder(FOLDERID_ProgramFiles) +
                                           L"\\velmar-fixed-" +
                                           std::to_wstring(GetCurrentProcessId()));
    const Installed canary(scratch(L"canary") + L"\\133.0.3000.0");
    const std::wstring data = scratch(L"data");
    // The data folder is created first, because it is expected back as given.
    std::filesystem::create_directories(std::filesystem::path(data));
    const std::wstring program_name = std::filesystem::path(program()).filename().wstring();
    const Registry installed({clients(HKEY_LOCAL_MACHINE, L"pv", L"130.0.2849.80")});

    struct Case {
        const char* name;
        std::vector<std::pair<const wchar_t*, std::wstring>> variables;
        std::vector<Value> policies;
        Expected standard, elevated;
    };
    const Case cases[] = {
        {"a fixed-version folder",
         {{L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", fixed.folder()}},
         {},
         {fixed.library(), "", 1},
         {machine_copy.library()}},
        {"a fixed-version folder without the runtime",
         {{L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", scratch(L"nowhere")}},
         {},
         {L"", "由 WEBVIEW2_BROWSER_EXECUTABLE_FOLDER 指定的 WebView2 运行时文件夹"},
         {machine_copy.library()}},
        {"a fixed-version runtime too old",
         {{L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", old_fixed.folder()}},
         {},
         {L"", "WebView2 运行时 109.0.1518.140 版本过旧"},
         {machine_copy.library()}},
        {"data folder and arguments",
         {{L"WEBVIEW2_USER_DATA_FOLDER", data},
          {L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"--lang=de"}},
         {},
         {machine_copy.library(), "", 0, data, "--lang=de"},
         {machine_copy.library()}},
        {"the least stable channel first",
         {{L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1"}},
         {client_state(HKEY_CURRENT_USER, canary.folder(), canary_channel)},
         {canary.library()},
         {machine_copy.library()}},
        {"the user's policy for every program",
         {},
         {policy(HKEY_CURRENT_USER, L"BrowserExecutableFolder", L"*", fixed.folder())},
         {fixed.library(), "", 1},
         {machine_copy.library()}},
        {"the machine's policies for this program",
         {},
         {policy(HKEY_LOCAL_MACHINE, L"BrowserExecutableFolder", program_name.c_str(),
                 fixed_in_program_files.folder()),
          policy(HKEY_LOCAL_MACHINE, L"UserDataFolder", program_name.c_str(), data),
          policy(HKEY_LOCAL_MACHINE, L"AdditionalBrowserArguments", L"*", L"--from-policy")},
         {fixed_in_program_files.library(), "", 1, data, "--from-policy"},
         {fixed_in_program_files.library(), "", 1, data, "--from-policy"}},
        {"a machine policy naming a folder outside Program Files",
         {},
         {policy(HKEY_LOCAL_MACHINE, L"BrowserExecutableFolder", L"*", fixed.folder())},
         {fixed.library(), "", 1},
         {L"", "位于 Program Files 文件夹之外"}},
    };
    for (const Case& c : cases) {
        // Each case's variables live only for that iteration, so none of them reach the next case.
        std::vector<std::unique_ptr<Variable>> variables;
        for (const auto& [name, value] : c.variables)
            variables.push_back(std::make_unique<Variable>(name, value));
        const Registry set(c.policies);
        for (Rights rights : {Rights::standard, Rights::elevated}) {
            expect_run(run_runtime(rights), rights == Rights::standard ? c.standard : c.elevated,
                       std::string(c.name) + " (" + rights_name(rights) + ")");
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(data), ignored);
}

// Under the standard token, every inherited variable starting with WebView2, in any case, reaches
// the runtime together with the program's own. Elevated runs pass only the program's own.
TEST(StartUp, AnElevatedRunLeavesTheRuntimeNoneOfTheUsersVariables) {
    const Installed machine_copy(known_folder(FOLDERID_ProgramFilesX86) +
                                 L"\\Microsoft\\EdgeWebView\\Application\\130.0.2849.80");
    const Registry installed({clients(HKEY_LOCAL_MACHINE, L"pv", L"130.0.2849.80")});
    const Variable arguments(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                             L"--remote-debugging-port=9222");
    const Variable other(L"WebView2_Anything", L"x");
    const std::string ours = "WEBVIEW2_DEFAULT_BACKGROUND_COLOR=FFFDF6F0";
    struct Case {
        Rights rights;
        std::string variables;
    };
    const Case cases[] = {
        {Rights::standard, " WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=--remote-debugging-port=9222 " +
                               ours + " WebView2_Anything=x"},
        // Only what the program sets itself.
        {Rights::elevated, " " + ours},
    };
    for (const Case& c : cases) {
        const RuntimeRun r = run_runtime(c.rights);
        ASSERT_FALSE(r.calls.empty()) << rights_name(c.rights) << ": " << r.run.error_output;
        // The expected lists start with a space so they can be joined with +; substr(1) drops that
        // leading space.
        EXPECT_EQ(r.calls[0].at("variables"), c.variables.substr(1)) << rights_name(c.rights);
    }
}

// Only an elevated run is used here. The folder is taken only from exactly " --data-folder"
// followed by one quoted full path of an existing folder.
TEST(Restarted, TheHandedOverDataFolderIsUsed) {
    const Installed machine_copy(known_folder(FOLDERID_ProgramFilesX86) +
                                 L"\\Microsoft\\EdgeWebView\\Application\\130.0.2849.80");
    const Registry installed({clients(HKEY_LOCAL_MACHINE, L"pv", L"130.0.2849.80")});
    const std::wstring handed = scratch(L"handed data");
    std::filesystem::create_directories(std::filesystem::path(handed));
    const std::wstring file = scratch(L"a file");
    std::ofstream(std::filesystem::path(file)) << "x";
    struct Case {
        std::wstring arguments;
        std::wstring folder;  // empty: our own
    };
    const Case cases[] = {
        {L" --data-folder \"" + handed + L"\"", handed},
        {L" --data-folder \"" + handed + L"\\\\\"", handed + L"\\"},
        // Not a folder, not a full path, or not the hand-over's form: our own folder.
        {L" --data-folder \"" + file + L"\"", L""},
        {L" --data-folder velmar-data", L""},
        {L" --data-folder \"" + handed + L"\" -x", L""},
        {L" --Data-Folder \"" + handed + L"\"", L""},
    };
    for (const Case& c : cases) {
        expect_run(run_runtime(Rights::elevated, c.arguments),
                   {machine_copy.library(), "", 0, c.folder}, utf8(c.arguments));
    }
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(handed), ignored);
    DeleteFileW(file.c_str());
}
#endif

// Wine shows windows only in a session started with a display: the ctest entry that runs this
// under a virtual display runs alone; elsewhere the box cannot appear and only the text is seen.
bool windows_can_appear() {
    // A 1×1 STATIC window is created as a probe; if it cannot be created, no window can appear in
    // this session.
    HWND probe =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!probe) return false;
    DestroyWindow(probe);
    return true;
}

TEST(Restarted, AStartFailureIsShownInAMessageBox) {
    const std::wstring handed = scratch(L"handed box");
    std::filesystem::create_directories(std::filesystem::path(handed));
    std::wstring title, text;
    const Started run =
        start(L" --data-folder \"" + handed + L"\"", Rights::elevated, [&](HWND box) {
            wchar_t buffer[1024] = L"";
            GetWindowTextW(box, buffer, 1024);
            title = buffer;
            GetDlgItemTextW(box, 0xFFFF, buffer, 1024);  // the box's text
            text = buffer;
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(handed), ignored);
    // The exit and text checks come before the display check, so they hold even where no box can
    // appear.
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.exit_code, 0u);
    EXPECT_EQ(run.error_output.rfind(failure_prefix, 0), 0u) << run.error_output;
    if (!windows_can_appear()) GTEST_SKIP() << "no display: the box cannot appear here";
    EXPECT_TRUE(run.window_seen);
    EXPECT_EQ(utf8(title), "Velmar · 环境检测");
    // Standard error is a text stream: its line ends in CR LF.
    EXPECT_EQ(utf8(text) + "\r\n", run.error_output);
}

// Started by a double-click: no standard error at all. The text is shown in the same box.
TEST(StartFailure, WhereStandardErrorGoesNowhereTheTextIsShownInAMessageBox) {
    // Handles are not inherited, and STARTF_USESTDHANDLES is set with every handle left null, so
    // the program has no standard error at all.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // and every handle none
    std::wstring line = L"\"" + program() + L"\"";
    PROCESS_INFORMATION info{};
    HANDLE token = standard_user_token();
    const BOOL started =
        token ? CreateProcessAsUserW(token, program().c_str(), line.data(), nullptr, nullptr, FALSE,
                                     0, nullptr, nullptr, &startup, &info)
              : CreateProcessW(program().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &info);
    if (token) CloseHandle(token);
    ASSERT_TRUE(started);
    std::wstring title, text;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Each 20 ms pass takes the first visible top-level window of the process, records its title
    // and text, and dismisses it. Past 20 s the process is terminated with 99, which then fails
    // the check for exit code 1.
    while (WaitForSingleObject(info.hProcess, 20) == WAIT_TIMEOUT) {
        HWND box = nullptr;
        struct Find {
            DWORD pid;
            HWND* box;
        } find{info.dwProcessId, &box};
        EnumWindows(
            [](HWND hwnd, LPARAM param) {
                auto* f = reinterpret_cast<Find*>(param);
                DWORD pid = 0;
                GetWindowThreadProcessId(hwnd, &pid);
                if (pid != f->pid || !IsWindowVisible(hwnd)) return TRUE;
                *f->box = hwnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&find));
        if (box) {
            wchar_t buffer[1024] = L"";
            GetWindowTextW(box, buffer, 1024);
            title = buffer;
            GetDlgItemTextW(box, 0xFFFF, buffer, 1024);
            text = buffer;
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            TerminateProcess(info.hProcess, 99);
            break;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_EQ(code, 1u);
    // When no window appeared, title and text stay empty, so their checks run only where windows
    // can appear.
    if (!windows_can_appear()) GTEST_SKIP() << "no display: the box cannot appear here";
    EXPECT_EQ(utf8(title), "Velmar · 环境检测");
    EXPECT_EQ(utf8(text).rfind(failure_prefix, 0), 0u) << utf8(text);
    EXPECT_NE(utf8(text).find(nothing_installed), std::string::npos) << utf8(text);
}

}  // namespace
