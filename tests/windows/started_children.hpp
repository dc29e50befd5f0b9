#pragma once
// The programs a process has started that still run, by their file names: a test that plants a
// handler looks among them for it.
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

inline std::vector<std::wstring> children_of(DWORD parent) {
    std::vector<std::wstring> out;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return out;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parent) out.push_back(entry.szExeFile);
    }
    CloseHandle(snapshot);
    return out;
}
