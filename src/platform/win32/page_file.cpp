// The page's writes in an elevated instance: only the save dialog's path, with the user's rights.
#include "platform/page_file.hpp"

#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/elevation.hpp"
#include "platform/system_error.hpp"
#include "platform/text_file.hpp"
#include "platform/win32/full_path.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/io.hpp"
#include "platform/win32/nt_file.hpp"
#include "platform/win32/text_file.hpp"
#include "platform/win32/user_rights.hpp"
#include "platform/win32/wide.hpp"

namespace velmar::platform {
namespace {

using win32::Handle;

constexpr char nothing_chosen[] =
    "以管理员身份运行时只写入保存对话框最后选定的文件，且只写一次，现在没有这样的文件";
constexpr char not_the_chosen_path[] =
    "以管理员身份运行时只写入保存对话框最后选定的文件，而这不是那个文件";
constexpr char through_a_link[] = "以管理员身份运行时不经由链接或联接点写入";
constexpr char missing_folder[] = "以管理员身份运行时不创建文件夹，而路径中的文件夹不存在";
constexpr char unknown_user_rights[] =
    "以管理员身份运行时只写入已登录用户自己有权写入的位置，而无法读出该用户的权限";

std::mutex chosen_guard;
std::optional<std::string> chosen;  // the save dialog's last path, until a write to it

bool same_session(HANDLE a, HANDLE b) {
    TOKEN_STATISTICS first{}, second{};
    DWORD bytes = 0;
    return GetTokenInformation(a, TokenStatistics, &first, sizeof first, &bytes) &&
           GetTokenInformation(b, TokenStatistics, &second, sizeof second, &bytes) &&
           first.AuthenticationId.LowPart == second.AuthenticationId.LowPart &&
           first.AuthenticationId.HighPart == second.AuthenticationId.HighPart;
}

// A token this thread can act with; none from a token at identification level.
Handle impersonation_of(HANDLE token) {
    HANDLE out = nullptr;
    if (!DuplicateTokenEx(token, TOKEN_IMPERSONATE | TOKEN_QUERY, nullptr, SecurityImpersonation,
                          TokenImpersonation, &out)) {
        return {};
    }
    return Handle(out);
}

// The signed-in user's own rights: the limited token linked to ours. An empty handle when our
// token is not split (the built-in administrator, or no user account control): the user's
// programs hold our rights then. Nothing when a split token's other half cannot be had.
std::optional<Handle> linked_token() {
    HANDLE own_token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own_token)) return std::nullopt;
    const Handle own(own_token);
    TOKEN_ELEVATION_TYPE type{};
    DWORD bytes = 0;
    if (GetTokenInformation(own.get(), TokenElevationType, &type, sizeof type, &bytes) &&
        type == TokenElevationTypeDefault) {
        return Handle();
    }
    TOKEN_LINKED_TOKEN linked{};
    if (!GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof linked, &bytes) ||
        linked.LinkedToken == nullptr) {
        return std::nullopt;
    }
    return Handle(linked.LinkedToken);
}

// A token this thread can act with the user's rights by. Without the privilege to act as part
// of the system, the system hands the linked token out at identification level only, which
// opens no file; the same rights are then taken from the desktop shell's process, when it runs
// in the linked token's own logon session. None when neither can be used.
Handle acting_token(HANDLE linked) {
    if (Handle usable = impersonation_of(linked)) return usable;
    DWORD shell_process_id = 0;
    const HWND shell = GetShellWindow();
    if (!shell || !GetWindowThreadProcessId(shell, &shell_process_id)) return {};
    const Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shell_process_id));
    HANDLE shell_token = nullptr;
    if (!process || !OpenProcessToken(process.get(), TOKEN_QUERY | TOKEN_DUPLICATE, &shell_token)) {
        return {};
    }
    const Handle shell_rights(shell_token);
    if (!same_session(shell_rights.get(), linked)) return {};
    return impersonation_of(shell_rights.get());
}

// Without the user's rights: every folder on the full path must exist already, and neither a
// folder nor the file may be a link, a junction or another reparse point.
std::optional<std::string> refuse_links_and_missing_folders(const std::wstring& full) {
    const std::size_t root = win32::root_length(full);
    if (root == std::wstring::npos) return system_error_text(ERROR_INVALID_NAME);
    for (std::size_t at = full.find(L'\\', root);; at = full.find(L'\\', at + 1)) {
        const bool last = at == std::wstring::npos;
        const std::wstring part = last ? full : full.substr(0, at);
        if (part.size() > root) {
            const DWORD attributes = GetFileAttributesW(part.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                const DWORD error = GetLastError();
                const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
                if (last && missing) return std::nullopt;  // a new file
                if (missing) return std::string(missing_folder);
                return system_error_text(static_cast<int>(error));
            }
            if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return std::string(through_a_link);
        }
        if (last) return std::nullopt;
    }
}

// A path without the long form's mark.
std::wstring plain_form(std::wstring path) {
    if (path.starts_with(LR"(\\?\UNC\)")) return LR"(\\)" + path.substr(8);
    if (path.starts_with(LR"(\\?\)")) return path.substr(4);
    return path;
}

// Whether two plain paths name the same folder as the system compares names; a root's
// separator may be there or not.
bool same_folder(std::wstring_view a, std::wstring_view b) {
    while (a.ends_with(L'\\')) a.remove_suffix(1);
    while (b.ends_with(L'\\')) b.remove_suffix(1);
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// With administrator rights and no way to take the user's, the write goes by handles once the
// path is checked: the folder is held without delete sharing (nobody can rename it away while
// it is held), must be where its path says (no junction swapped in above it since the check),
// and the file is made and renamed relative to it, so that no name is looked up again through
// folders another program can change. A link at the target is replaced, never written through.
// Where the user has a token of their own (`user`), only what their rights allow is written.
std::optional<std::string> write_in_held_folder(const std::wstring& full, std::string_view bytes,
                                                HANDLE user) {
    const auto folder_of_file = win32::folder_of(full);
    const std::size_t cut = full.find_last_of(L'\\');
    if (!folder_of_file || cut + 1 == full.size()) return system_error_text(ERROR_INVALID_NAME);
    const std::wstring leaf = full.substr(cut + 1);
    const std::wstring folder_path = plain_form(*folder_of_file);
    const Handle folder(CreateFileW(
        folder_path.c_str(),
        FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) return last_system_error_text();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder.get(), &info)) return last_system_error_text();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return std::string(through_a_link);
    const auto held = win32::final_path(folder.get());
    if (!held) return last_system_error_text();
    if (!same_folder(plain_form(*held), folder_path)) return std::string(through_a_link);
    if (user) {
        if (auto refused = win32::refusal_without_user_rights(user, folder.get(), leaf))
            return refused;
    }

    static std::atomic<unsigned> counter{0};
    std::wstring temp = L".velmar-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(counter.fetch_add(1)) + L".tmp";
    Handle file;
    NTSTATUS status = win32::open_relative(
        folder.get(), temp,
        {.access = GENERIC_WRITE | DELETE,
         .disposition = FILE_CREATE,
         .options = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT,
         .attributes = FILE_ATTRIBUTE_NORMAL},
        file);
    if (!NT_SUCCESS(status)) return win32::nt_status_text(status);
    std::optional<std::string> error;
    if (!win32::write_all(file.get(), bytes) || !FlushFileBuffers(file.get())) {
        error = last_system_error_text();
    }
    if (!error) {
        // The new name relative to the held folder; an entry there (a link too) is replaced.
        const std::size_t name_bytes = leaf.size() * sizeof(wchar_t);
        std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFO, FileName) + name_bytes + sizeof(wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        rename->ReplaceIfExists = TRUE;
        rename->RootDirectory = folder.get();
        rename->FileNameLength = static_cast<DWORD>(name_bytes);
        std::memcpy(rename->FileName, leaf.data(), name_bytes);
        constexpr auto file_rename_information = static_cast<FILE_INFORMATION_CLASS>(10);
        IO_STATUS_BLOCK io{};
        status = NtSetInformationFile(file.get(), &io, buffer.data(), static_cast<ULONG>(buffer.size()),
                                      file_rename_information);
        if (!NT_SUCCESS(status)) error = win32::nt_status_text(status);
    }
    if (error) win32::delete_by_handle(file.get());
    return error;
}

std::optional<std::string> write_with_user_rights(const std::wstring& path,
                                                  std::string_view bytes) {
    const std::optional<Handle> found = linked_token();
    if (!found) return std::string(unknown_user_rights);
    const Handle& linked = *found;
    if (const Handle user = linked ? acting_token(linked.get()) : Handle()) {
        if (!SetThreadToken(nullptr, user.get())) return last_system_error_text();
        auto result = win32::write_replacing(path, bytes);
        // Going on with the user's token would leave the rest of the program in it.
        if (!RevertToSelf()) std::abort();
        return result;
    }
    if (!win32::can_name_a_file(path)) return system_error_text(ERROR_INVALID_NAME);
    const auto full = win32::full_path(path);
    if (!full) return last_system_error_text();
    if (auto refused = refuse_links_and_missing_folders(*full)) return refused;
    return write_in_held_folder(*full, bytes, linked.get());
}

}  // namespace

void note_save_dialog_path(std::optional<std::string_view> path) {
    std::lock_guard<std::mutex> lock(chosen_guard);
    if (path) {
        chosen = std::string(*path);
    } else {
        chosen.reset();
    }
}

std::optional<std::string> write_page_file(std::string_view path, std::string_view bytes) {
    if (!elevated_over_user()) return write_file_replacing(path, bytes);
    {
        std::lock_guard<std::mutex> lock(chosen_guard);
        if (!chosen) return std::string(nothing_chosen);
        if (*chosen != path) return std::string(not_the_chosen_path);
        chosen.reset();
    }
    const auto wide = win32::to_wide(path);
    if (!wide) return system_error_text(ERROR_NO_UNICODE_TRANSLATION);
    return write_with_user_rights(*wide, bytes);
}

}  // namespace velmar::platform
