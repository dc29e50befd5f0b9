#pragma once
// A folder the shell knows by its id, as the running user's Windows names it; empty when it
// names none.
#include <windows.h>
#include <shlobj.h>

#include <string>

inline std::wstring known_folder(REFKNOWNFOLDERID id) {
    PWSTR folder = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &folder))) out = folder;
    CoTaskMemFree(folder);
    return out;
}
