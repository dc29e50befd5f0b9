// The program file users run: one GUI executable that imports only libraries Windows always takes
// from System32, carries the same resources as this test program, and without a WebView2 runtime
// ends with the start-failure text, a non-zero exit code and no window.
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
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/wide.hpp"
#include "platform/window_icon.hpp"
#include "program_run.hpp"

namespace {

using namespace std::chrono_literals;

template <class T>
T at(const std::string& b, std::size_t offset) {
    T v{};
    if (offset + sizeof v <= b.size()) std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

struct PeFacts {
    WORD subsystem = 0;
    std::vector<std::string> imports;
};

// Reads the headers and the import table of a 64-bit PE file.
PeFacts read_pe(const std::string& file) {
    PeFacts facts;
    const auto nt = at<std::uint32_t>(file, 0x3c);
    if (at<std::uint32_t>(file, nt) != IMAGE_NT_SIGNATURE) return facts;
    const auto header = at<IMAGE_FILE_HEADER>(file, nt + 4);
    const std::size_t optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
    const auto opt = at<IMAGE_OPTIONAL_HEADER64>(file, optional);
    if (opt.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) return facts;
    facts.subsystem = opt.Subsystem;
    const std::size_t sections = optional + header.SizeOfOptionalHeader;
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
    for (std::size_t d = to_offset(imports); d; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto entry = at<IMAGE_IMPORT_DESCRIPTOR>(file, d);
        if (entry.Name == 0) break;
        const std::size_t name = to_offset(entry.Name);
        facts.imports.emplace_back(file.c_str() + name);
    }
    return facts;
}

// The libraries Windows 10 and 11 always map from System32 (the KnownDLLs of the session
// manager), and ntdll, which is in every process before the program's imports are read. Any other
// static import is looked for in the program's own folder first.
bool is_known_library(std::string dll) {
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

std::string resource(HMODULE module, LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    return loaded ? std::string(static_cast<const char*>(LockResource(loaded)),
                                SizeofResource(module, found))
                  : std::string();
}

TEST(ProgramFile, CarriesTheIconVersionBlockAndManifest) {
    HMODULE exe = LoadLibraryExW(program().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe, nullptr);
    const auto icon_group = MAKEINTRESOURCEW(velmar::platform::kAppIconId);
    struct Kind {
        LPCWSTR type, name;
    };
    for (const Kind& k : {Kind{RT_GROUP_ICON, icon_group}, Kind{RT_VERSION, MAKEINTRESOURCEW(1)},
                          Kind{RT_MANIFEST, MAKEINTRESOURCEW(1)}}) {
        const std::string ours = resource(nullptr, k.type, k.name);
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(resource(exe, k.type, k.name), ours);
    }
    // Each image of the group, by the identifier the group names.
    const std::string group = resource(nullptr, RT_GROUP_ICON, icon_group);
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

constexpr char failure_prefix[] = "启动 Velmar · 环境检测 失败: ";

TEST(StartUp, WithoutARuntimeTheProgramEndsWithTheFailureText) {
    // Arguments change nothing: the program has no options of its own.
    for (const wchar_t* arguments : {L"", L" --help", L" C:\\some\\file.json -x"}) {
        const Ended run = run_to_end(arguments);
        ASSERT_TRUE(run.finished) << "still running after 20 s";
        EXPECT_NE(run.exit_code, 0u);
        EXPECT_FALSE(run.window_seen);
        EXPECT_EQ(run.error_output.rfind(failure_prefix, 0), 0u) << run.error_output;
        EXPECT_NE(run.error_output.find("no WebView2 runtime is installed"), std::string::npos)
            << run.error_output;
        EXPECT_EQ(run.error_output.back(), '\n');
    }
}

TEST(StartUp, ARecordedRuntimeThatIsGoneOrRemovedIsNotUsed) {
    {
        // What an uninstalled runtime leaves behind.
        UserRecord removed(L"0.0.0.0", L"C:\\Nowhere\\EdgeWebView\\Application");
        const Ended run = run_to_end(L"");
        EXPECT_NE(run.exit_code, 0u);
        EXPECT_NE(run.error_output.find("no WebView2 runtime is installed"), std::string::npos)
            << run.error_output;
    }
    {
        UserRecord missing(L"130.0.2849.80", L"C:\\Nowhere\\EdgeWebView\\Application");
        const Ended run = run_to_end(L"");
        ASSERT_TRUE(run.finished);
        EXPECT_NE(run.exit_code, 0u);
        EXPECT_FALSE(run.window_seen);
        EXPECT_EQ(run.error_output.rfind(failure_prefix, 0), 0u) << run.error_output;
        EXPECT_NE(
            run.error_output.find("C:\\Nowhere\\EdgeWebView\\Application\\130.0.2849.80\\"
                                  "EBWebView\\x64\\EmbeddedBrowserWebView.dll cannot be loaded"),
            std::string::npos)
            << run.error_output;
    }
}

#ifdef VELMAR_STAND_IN_RUNTIME
std::wstring local_app_data() {
    PWSTR folder = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) out = folder;
    CoTaskMemFree(folder);
    return out;
}

TEST(StartUp, TheLoaderStartsTheRecordedRuntimeWithOurDataFolderAndScheme) {
    const StandInRuntime runtime(L"velmar-runtime-", VELMAR_STAND_IN_RUNTIME);
    const std::wstring log = runtime.location() + L"\\calls.log";

    for (const wchar_t* mode : {L"at-once", L"later"}) {
        SetEnvironmentVariableW(L"VELMAR_TEST_RUNTIME_LOG", log.c_str());
        SetEnvironmentVariableW(L"VELMAR_TEST_RUNTIME_FAIL", mode);
        DeleteFileW(log.c_str());
        const Ended run = run_to_end(L"");
        ASSERT_TRUE(run.finished);
        EXPECT_NE(run.exit_code, 0u);
        EXPECT_FALSE(run.window_seen);
        EXPECT_EQ(
            run.error_output.rfind(
                std::string(failure_prefix) + "the WebView2 environment cannot be created: ", 0),
            0u)
            << run.error_output;

        std::istringstream calls(read_file(log));
        std::vector<std::string> lines;
        for (std::string line; std::getline(calls, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), 6u) << read_file(log);
        EXPECT_EQ(lines[0], "reuse 1");
        EXPECT_EQ(lines[1], "kind 1");
        EXPECT_EQ(lines[2], "folder " + velmar::platform::win32::to_utf8(local_app_data()) +
                                "\\com.tarnwell.dovka");
        EXPECT_EQ(lines[3], "arguments ");
        EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(target \d+\.\d+\.\d+\.\d+)")))
            << lines[4];
        EXPECT_EQ(lines[5], "scheme velmar secure 1 authority 1 origins 0");
    }
    SetEnvironmentVariableW(L"VELMAR_TEST_RUNTIME_LOG", nullptr);
    SetEnvironmentVariableW(L"VELMAR_TEST_RUNTIME_FAIL", nullptr);
}
#endif

}  // namespace
