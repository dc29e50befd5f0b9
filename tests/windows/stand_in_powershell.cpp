// Stand-in for Windows PowerShell in the runner's tests under Windows. It checks what the runner
// hands over exactly as PowerShell would receive it (decoding -EncodedCommand with its own Base64
// and UTF-16LE reading, independent of the runner's encoder), then behaves as STAND_IN_MODE asks.
// Its settings come from the file next to it (its own name and ".settings", a line NAME=value
// each, UTF-8): an elevated runner hands PowerShell none of the test's own variables.
//   STAND_IN_MODE     what to do (see run_mode)
//   STAND_IN_SCRIPT   the script source the runner embeds (the file must be the UTF-8 mark + it)
//   STAND_IN_FIXTURE  the report to write in the modes that write one
//   STAND_IN_PIDS     file that receives "own-pid grandchild-pid" in the modes that leave one
//   STAND_IN_MODULE_PATH  the module path PowerShell must be started with
//   STAND_IN_SEEN     file that receives the run folder and the environment in mode "environment"
//   STAND_IN_ELEVATED "1" or "0": whether the runner must tell the script the run is elevated
// A broken contract exits with 97 and a line on standard error saying what was wrong.
#include <windows.h>
// After windows.h, which they build on.
#include <aclapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts.hpp"
#include "start_self.hpp"

namespace {

std::string utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

void write_std(DWORD which, std::string_view bytes) {
    DWORD written = 0;
    while (!bytes.empty() && WriteFile(GetStdHandle(which), bytes.data(),
                                       static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        bytes.remove_prefix(written);
    }
}

[[noreturn]] void fail(const std::string& why) {
    write_std(STD_ERROR_HANDLE, "stand-in: " + why + "\n");
    ExitProcess(97);
}

std::wstring env(const wchar_t* name) {
    wchar_t buffer[32768];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
    return n == 0 || n >= 32768 ? std::wstring() : std::wstring(buffer, n);
}

std::wstring wide(std::string_view text) {
    if (text.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::optional<std::string> read_file(const std::wstring& path) {
    // Read sharing only, as PowerShell opens a script.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string out;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
    CloseHandle(h);
    return out;
}

void write_file(const std::wstring& path, std::string_view bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) fail("cannot write " + utf8(path));
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

// The value of one setting, empty when the file has none.
std::wstring setting(std::wstring_view name) {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    const auto text = read_file(std::wstring(self, n) + L".settings");
    if (!text) return {};
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos && wide(line.substr(0, equals)) == name)
            return wide(line.substr(equals + 1));
    }
    return {};
}

std::string fixture() {
    auto text = read_file(setting(L"STAND_IN_FIXTURE"));
    if (!text) fail("fixture missing");
    return *text;
}

// Standard Base64, strict about its alphabet and padding.
std::optional<std::string> base64_decode(std::wstring_view text) {
    static const std::wstring_view alphabet =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        unsigned value = 0;
        int pad = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const wchar_t c = text[i + j];
            unsigned digit = 0;
            if (c == L'=' && i + 4 == text.size() && j >= 2) {
                ++pad;
            } else {
                const auto at = alphabet.find(c);
                if (at == std::wstring_view::npos || pad > 0) return std::nullopt;
                digit = static_cast<unsigned>(at);
            }
            value = value << 6 | digit;
        }
        out += static_cast<char>(value >> 16 & 0xFF);
        if (pad < 2) out += static_cast<char>(value >> 8 & 0xFF);
        if (pad < 1) out += static_cast<char>(value & 0xFF);
    }
    return out;
}

bool is_quote(wchar_t c) {
    return c == L'\'' || (c >= 0x2018 && c <= 0x201B);
}

// A single-quoted literal whose opening quote was consumed, read as PowerShell reads it: any of
// the quote marks ends it, two in a row stand for the second.
std::wstring read_literal(std::wstring_view& rest) {
    std::wstring literal;
    std::size_t i = 0;
    while (i < rest.size()) {
        if (is_quote(rest[i])) {
            if (i + 1 < rest.size() && is_quote(rest[i + 1])) {
                literal += rest[i + 1];
                i += 2;
                continue;
            }
            rest.remove_prefix(i + 1);
            return literal;
        }
        literal += rest[i++];
    }
    fail("unterminated literal");
}

// Nobody but the administrators, the system and this user may do anything in the folder, as the
// system reads its access list back. (Wine keeps no access lists: it answers from the owner and
// mode bits of the Unix folder, so there the user and the system stand for the exact list.)
bool closed_to_others(const std::wstring& folder) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool closed = dacl != nullptr;  // no list at all lets everyone in
    for (DWORD i = 0; closed && i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) closed = false;
        if (!closed || ace->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const std::string sid = sid_text(&reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart);
        closed = sid == kAdministrators || sid == kSystem || sid == own_user_sid();
    }
    LocalFree(descriptor);
    return closed;
}

// Starts this program again as "sleep" with our standard handles; answers its process id.
DWORD start_grandchild() {
    const DWORD pid = start_self_with_our_handles(L"sleep");
    if (pid == 0) fail("cannot start the grandchild");
    return pid;
}

void note_pids(DWORD grandchild) {
    write_file(setting(L"STAND_IN_PIDS"),
               std::to_string(GetCurrentProcessId()) + " " + std::to_string(grandchild) + "\n");
}

int run_mode(const std::wstring& mode, const std::wstring& script, const std::wstring& result) {
    if (mode == L"ok") return write_file(result, fixture()), 0;
    if (mode == L"gbk") {
        write_std(STD_OUTPUT_HANDLE, "warning on stdout\n");
        write_std(STD_ERROR_HANDLE, "\xb4\xed\xce\xf3: WMI\r\n");
        return 1;
    }
    if (mode == L"stdout-only") return write_std(STD_OUTPUT_HANDLE, "  only on stdout  \n"), 1;
    if (mode == L"no-result") return 0;
    if (mode == L"silent-fail") return 1;
    if (mode == L"crash") ExitProcess(0xC0000005);  // what an access violation ends with
    if (mode == L"bad-bytes") return write_std(STD_ERROR_HANDLE, "\xff\xfe\xfd"), 1;
    if (mode == L"not-utf8")
        return write_file(result, "{\"meta\": {\"collectorVersion\": \"\xff\"}}"), 0;
    if (mode == L"bom-only") return write_file(result, "\xef\xbb\xbf\xef\xbb\xbf \r\n\t"), 0;
    if (mode == L"garbage") return write_file(result, fixture() + "trailing garbage\n"), 0;
    if (mode == L"hang") {
        note_pids(start_grandchild());
        Sleep(300000);
        return 0;
    }
    if (mode == L"grandchild") {
        note_pids(start_grandchild());
        write_file(result, fixture());
        return 0;
    }
    if (mode == L"flood") {
        write_std(STD_OUTPUT_HANDLE, std::string(2097152, 'o'));
        write_std(STD_ERROR_HANDLE, std::string(2097152, 'e'));
        return 1;
    }
    if (mode == L"tagged") {
        // A report naming its own result file, so overlapping runs can tell theirs apart.
        Sleep(300);
        const std::wstring name = result.substr(result.find_last_of(L"\\/") + 1);
        write_file(result, "{\"meta\": {\"collectorVersion\": \"" + utf8(name) + "\"}}\n");
        return 0;
    }
    if (mode == L"environment") {
        // What PowerShell, and so every program it starts, is handed: the run folder first.
        std::string seen = utf8(script.substr(0, script.find_last_of(L"\\/"))) + "\n";
        wchar_t* block = GetEnvironmentStringsW();
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1)
            seen += utf8(entry) + "\n";
        FreeEnvironmentStringsW(block);
        write_file(setting(L"STAND_IN_SEEN"), seen);
        write_file(result, fixture());
        return 0;
    }
    if (mode == L"subfolder") {
        // What a JVM started with the run folder as its temporary folder leaves there.
        const std::wstring folder = script.substr(0, script.find_last_of(L"\\/"));
        const std::wstring jvm = folder + L"\\hsperfdata_root";
        if (!CreateDirectoryW(jvm.c_str(), nullptr) ||
            !CreateDirectoryW((jvm + L"\\deeper").c_str(), nullptr))
            fail("cannot make folders in the run folder");
        write_file(jvm + L"\\4242", "x");
        write_file(jvm + L"\\deeper\\x", "x");
        write_file(result, fixture());
        return 0;
    }
    if (mode == L"tamper") {
        // What another process of the user might try while the elevated script runs.
        HANDLE h = CreateFileW(script.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            fail("the script could be opened for writing");
        }
        if (DeleteFileW(script.c_str())) fail("the script could be deleted");
        const std::wstring moved = script + L".moved";
        if (MoveFileW(script.c_str(), moved.c_str())) fail("the script could be renamed");
        write_file(result, fixture());
        return 0;
    }
    fail("unknown mode " + utf8(mode));
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) fail("no command line");
    if (argc == 2 && std::wstring_view(argv[1]) == L"sleep") {
        Sleep(300000);
        return 0;
    }
    if (argc != 7) fail("expected 6 arguments, got " + std::to_string(argc - 1));
    const wchar_t* fixed[] = {L"-NoProfile", L"-NonInteractive", L"-ExecutionPolicy", L"Bypass",
                              L"-EncodedCommand"};
    for (int i = 0; i < 5; ++i) {
        if (std::wstring_view(argv[i + 1]) != fixed[i]) fail("fixed arguments differ");
    }
    const auto bytes = base64_decode(argv[6]);
    if (!bytes || bytes->size() % 2 != 0) fail("-EncodedCommand is not Base64 of UTF-16LE");
    std::wstring command;
    for (std::size_t i = 0; i < bytes->size(); i += 2) {
        command += static_cast<wchar_t>(static_cast<unsigned char>((*bytes)[i]) |
                                        static_cast<unsigned char>((*bytes)[i + 1]) << 8);
    }

    const std::wstring_view head =
        L"$ErrorActionPreference='Continue'; try { [Console]::OutputEncoding=[System.Text.Encoding]"
        L"::UTF8 } catch { }; $code=0; try { & '";
    const std::wstring_view middle = L" -OutFile '";
    const std::wstring_view tail =
        L"; if (-not $?) { $code=1 } } catch { try { [Console]::Error.WriteLine($_.Exception."
        L"Message) } catch { }; $code=1 }; exit $code";
    std::wstring_view rest = command;
    if (!rest.starts_with(head)) fail("bootstrap head differs: " + utf8(command));
    rest.remove_prefix(head.size());
    const std::wstring script = read_literal(rest);
    if (!rest.starts_with(middle)) fail("no -OutFile after the script path");
    rest.remove_prefix(middle.size());
    const std::wstring result = read_literal(rest);
    // The runner's answer to whether the run is elevated, which the script's trust rules follow.
    constexpr std::wstring_view elevated = L" -Elevated";
    const bool told_elevated = rest.starts_with(elevated);
    if (told_elevated) rest.remove_prefix(elevated.size());
    if (rest != tail) fail("bootstrap tail differs: " + utf8(rest));
    if (const std::wstring expected = setting(L"STAND_IN_ELEVATED");
        !expected.empty() && (expected == L"1") != told_elevated)
        fail(told_elevated ? "the script was told the run is elevated"
                           : "the script was not told the run is elevated");

    const auto written = read_file(script);
    if (!written) fail("script file missing or not readable: " + utf8(script));
    const auto source = read_file(setting(L"STAND_IN_SCRIPT"));
    if (!source || *written != "\xef\xbb\xbf" + *source)
        fail("script file is not the UTF-8 mark and the embedded script");
    if (!script.ends_with(L".ps1") || result != script.substr(0, script.size() - 4) + L".json")
        fail("result path does not match the script path");
    // Both lie in a folder of the run's own that nobody else may enter.
    const std::wstring folder = script.substr(0, script.find_last_of(L"\\/"));
    if (!folder.substr(folder.find_last_of(L"\\/") + 1).starts_with(L"velmar-envcheck-"))
        fail("script folder is not a run folder: " + utf8(folder));
    if (!closed_to_others(folder)) fail("script folder is open to others: " + utf8(folder));
    if (env(L"PSModulePath") != setting(L"STAND_IN_MODULE_PATH"))
        fail("module path is " + utf8(env(L"PSModulePath")));

    const std::wstring mode = setting(L"STAND_IN_MODE");
    return run_mode(mode.empty() ? L"ok" : mode, script, result);
}
