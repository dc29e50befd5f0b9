// The page's writes in an elevated instance: only the save dialog's path, with the user's rights.
#include "platform/page_file.hpp"

#include <windows.h>

#include <cstdlib>
#include <mutex>

#include "platform/elevation.hpp"
#include "platform/system_error.hpp"
#include "platform/text_file.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/text_file.hpp"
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

// The signed-in user's own rights: the limited token linked to ours. Without the privilege to
// act as part of the system, the system hands that token out at identification level only,
// which opens no file; the same rights are then taken from the desktop shell's process, when
// it runs in the linked token's own logon session. None when there is no linked token (the
// built-in administrator, or no user account control) or neither can be used.
Handle user_token() {
    HANDLE own_token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own_token)) return {};
    const Handle own(own_token);
    TOKEN_LINKED_TOKEN linked{};
    DWORD bytes = 0;
    if (!GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof linked, &bytes)) {
        return {};
    }
    const Handle limited(linked.LinkedToken);
    if (Handle usable = impersonation_of(limited.get())) return usable;

    DWORD shell_process_id = 0;
    const HWND shell = GetShellWindow();
    if (!shell || !GetWindowThreadProcessId(shell, &shell_process_id)) return {};
    const Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shell_process_id));
    HANDLE shell_token = nullptr;
    if (!process || !OpenProcessToken(process.get(), TOKEN_QUERY | TOKEN_DUPLICATE, &shell_token)) {
        return {};
    }
    const Handle shell_rights(shell_token);
    if (!same_session(shell_rights.get(), limited.get())) return {};
    return impersonation_of(shell_rights.get());
}

// Where the fixed part of a full path ends: "C:\", "\\server\share\", or their \\?\ forms.
std::size_t root_length(const std::wstring& full) {
    std::size_t start = 0;
    if (full.starts_with(LR"(\\?\UNC\)")) {
        start = 8;
    } else if (full.starts_with(LR"(\\?\)")) {
        start = 4;
    } else if (full.starts_with(LR"(\\)")) {
        start = 2;
    }
    if (start != 2 && start != 8) return full.size() > start + 2 ? start + 3 : std::wstring::npos;
    const std::size_t server_end = full.find(L'\\', start);
    if (server_end == std::wstring::npos) return std::wstring::npos;
    const std::size_t share_end = full.find(L'\\', server_end + 1);
    return share_end == std::wstring::npos ? std::wstring::npos : share_end + 1;
}

// Without the user's rights: every folder on the path must exist already, and neither a folder
// nor the file may be a link, a junction or another reparse point.
std::optional<std::string> refuse_links_and_missing_folders(const std::wstring& path) {
    const auto full = win32::full_path(path);
    if (!full) return last_system_error_text();
    const std::size_t root = root_length(*full);
    if (root == std::wstring::npos) return system_error_text(ERROR_INVALID_NAME);
    for (std::size_t at = full->find(L'\\', root);; at = full->find(L'\\', at + 1)) {
        const bool last = at == std::wstring::npos;
        const std::wstring part = last ? *full : full->substr(0, at);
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

std::optional<std::string> write_with_user_rights(const std::wstring& path,
                                                  std::string_view bytes) {
    if (const Handle user = user_token()) {
        if (!SetThreadToken(nullptr, user.get())) return last_system_error_text();
        auto result = win32::write_replacing(path, bytes, true);
        // Going on with the user's token would leave the rest of the program in it.
        if (!RevertToSelf()) std::abort();
        return result;
    }
    if (!win32::can_name_a_file(path)) return system_error_text(ERROR_INVALID_NAME);
    if (auto refused = refuse_links_and_missing_folders(path)) return refused;
    return win32::write_replacing(path, bytes, false);
}

}  // namespace

void note_save_dialog_path(std::string_view path) {
    std::lock_guard<std::mutex> lock(chosen_guard);
    chosen = std::string(path);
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
