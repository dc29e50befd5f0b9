// with_token standard|split PROGRAM [ARGS...]: runs PROGRAM with the signed-in user's standard
// token, or with the split elevated token of a Backup Operator (standard_token.hpp), with our
// standard handles, and exits with its exit code. Wine starts every process with the full
// token, so these branches of a program run only so.
#include <windows.h>

#include <cwchar>
#include <string>

#include "standard_token.hpp"
#include "start_self.hpp"

namespace {

// The command line after its first `skip` arguments, as it was given.
const wchar_t* after_arguments(const wchar_t* line, int skip) {
    for (int i = 0; i < skip; ++i) {
        bool quoted = false;
        for (; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t')); ++line)
            if (*line == L'"') quoted = !quoted;
        while (*line == L' ' || *line == L'\t') ++line;
    }
    return line;
}

}  // namespace

int main() {
    const wchar_t* mode_start = after_arguments(GetCommandLineW(), 1);
    const wchar_t* program = after_arguments(mode_start, 1);
    std::wstring mode(mode_start, program);
    mode.erase(mode.find_last_not_of(L" \t") + 1);
    std::wstring rest = program;
    HANDLE token = nullptr;
    if (mode == L"standard") token = standard_user_token();
    if (mode == L"split") token = split_elevated_token();
    if (token == nullptr || rest.empty()) {
        fwprintf(stderr, L"with_token: no such token (%lu) or no program\n", GetLastError());
        return 98;
    }
    STARTUPINFOW startup = with_our_handles();
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessAsUserW(token, nullptr, rest.data(), nullptr, nullptr, TRUE,
                                              0, nullptr, nullptr, &startup, &info);
    CloseHandle(token);
    if (!started) {
        fwprintf(stderr, L"with_token: cannot start %ls (%lu)\n", rest.c_str(), GetLastError());
        return 98;
    }
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 98;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return static_cast<int>(code);
}
