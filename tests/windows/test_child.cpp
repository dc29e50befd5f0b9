// Started by the process tests. First argument is the mode:
//   exit CODE         ends with CODE (decimal or 0x hex)
//   args ...          writes each further argument and a line feed to standard output (UTF-8)
//   stdin             writes how many bytes standard input gave before its end
//   out TEXT          writes TEXT to standard output and "err:" TEXT to standard error
//   sleep MS          sleeps, then ends with 0
//   env NAME ...      writes the value of each variable NAME ("-" when unset), joined by "|"
//   grandchild MS     starts "sleep MS" of itself with our standard handles, writes its process
//                     id to standard output and ends at once with 0
//   --data-folder D   (the elevated restart's hand-over) writes D into D\handed-over.txt
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "start_self.hpp"

namespace {

void write_to(DWORD which, const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(which), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2) return 2;
    const std::wstring mode = argv[1];
    if (mode == L"exit" && argc == 3) ExitProcess(std::wcstoul(argv[2], nullptr, 0));
    if (mode == L"args") {
        for (int i = 2; i < argc; ++i) write_to(STD_OUTPUT_HANDLE, utf8(argv[i]) + "\n");
        return 0;
    }
    if (mode == L"stdin") {
        char buffer[4096];
        DWORD n = 0, total = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) &&
               n > 0)
            total += n;
        write_to(STD_OUTPUT_HANDLE, std::to_string(total));
        return 0;
    }
    if (mode == L"out" && argc == 3) {
        write_to(STD_OUTPUT_HANDLE, utf8(argv[2]));
        write_to(STD_ERROR_HANDLE, "err:" + utf8(argv[2]));
        return 0;
    }
    if (mode == L"env") {
        std::string seen;
        for (int i = 2; i < argc; ++i) {
            wchar_t value[32768];
            const DWORD n = GetEnvironmentVariableW(argv[i], value, 32768);
            seen += (i > 2 ? "|" : "") + (n == 0 || n >= 32768 ? std::string("-") : utf8(value));
        }
        write_to(STD_OUTPUT_HANDLE, seen);
        return 0;
    }
    if (mode == L"sleep" && argc == 3) {
        Sleep(std::wcstoul(argv[2], nullptr, 10));
        return 0;
    }
    if (mode == L"--data-folder" && argc == 3) {
        HANDLE file = CreateFileW((std::wstring(argv[2]) + L"\\handed-over.txt").c_str(),
                                  GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 3;
        const std::string text = utf8(argv[2]);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
        return 0;
    }
    if (mode == L"grandchild" && argc == 3) {
        const DWORD pid = start_self_with_our_handles(std::wstring(L"sleep ") + argv[2]);
        if (pid == 0) return 3;
        write_to(STD_OUTPUT_HANDLE, std::to_string(pid));
        return 0;
    }
    return 2;
}
