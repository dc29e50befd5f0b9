/*
 * Reads environment variables as UTF-8 and searches PATH for a program. Only absolute PATH entries
 * are searched, and ".exe" is added to a name that has no dot.
 */
#include "platform/environment.hpp"

#include <windows.h>

#include <string_view>

#include "platform/files.hpp"
#include "platform/win32/wide.hpp"

namespace velmar::platform {

namespace {

std::optional<std::wstring> read_env(const std::wstring& name) {
    std::wstring value(256, L'\0');
    while (true) {
        // Cleared so a stale error cannot pass for "not found".
        SetLastError(ERROR_SUCCESS);
        const DWORD n =
            GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            // 0 is both "unset" and "set to the empty text": only the error tells them apart.
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::wstring();
        }
        // On success the count excludes the NUL and is below the buffer size; otherwise the buffer
        // is grown and the read repeated, which also covers a variable that grew in between.
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.assign(n, L'\0');  // n is the size needed, NUL included
    }
}

bool is_absolute_folder(std::wstring_view folder) {
    // "C:\tools" passes; "C:tools", relative to the drive's current folder, does not.
    if (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/'))
        return true;
    return folder.starts_with(L"\\\\");  // UNC share
}

bool is_plain_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::optional<std::string> get_env(const std::string& name) {
    const auto wide_name = win32::to_wide(name);
    // Empty names, names holding '=' and text that does not convert are answered as unset.
    if (!wide_name || wide_name->empty() || wide_name->find(L'=') != std::wstring::npos)
        return std::nullopt;
    const auto value = read_env(*wide_name);
    if (!value) return std::nullopt;
    return win32::to_utf8(*value);
}

std::optional<std::string> find_program_on_path(const std::string& name) {
    auto wide_name = win32::to_wide(name);
    // Only a bare name is searched: any separator or colon refuses it.
    if (!wide_name || wide_name->empty() || wide_name->find_first_of(L"\\/:") != std::wstring::npos)
        return std::nullopt;
    // "pwsh" is looked up as "pwsh.exe"; "tool.cmd" stays as given.
    if (wide_name->find(L'.') == std::wstring::npos) *wide_name += L".exe";
    const auto path = read_env(L"PATH");
    if (!path) return std::nullopt;
    std::wstring_view rest = *path;
    while (true) {
        const std::size_t semicolon = rest.find(L';');
        std::wstring_view folder = rest.substr(0, semicolon);
        // Entries may be quoted when they hold a semicolon-free path with blanks.
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        // Empty and relative entries would name the current folder: never searched.
        if (is_absolute_folder(folder)) {
            std::wstring candidate(folder);
            // Never empty here: an absolute folder has at least three characters or starts with
            // two backslashes.
            if (candidate.back() != L'\\' && candidate.back() != L'/') candidate += L'\\';
            candidate += *wide_name;
            // A directory of that name does not count.
            if (is_plain_file(candidate)) return win32::to_utf8(candidate);
        }
        // No semicolon left: that was the last entry.
        if (semicolon == std::wstring_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return std::nullopt;
}

}  // namespace velmar::platform
