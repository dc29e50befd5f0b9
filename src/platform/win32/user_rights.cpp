/*
 * Decides whether the signed-in user, not the elevated process, could add or replace a file in a
 * folder. refusal_without_user_rights opens the entry relative to the folder handle and reads both
 * security descriptors through descriptor_of. refusal_by_access then asks grants about each right
 * against an identification-level copy of the user's token. The result is one of two fixed refusal
 * texts, the system's error text when a read or check fails, or nothing when the write may go
 * ahead.
 */
#include "platform/win32/user_rights.hpp"

#include <vector>

#include "platform/system_error.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/nt_file.hpp"

namespace velmar::platform::win32 {
namespace {

// Fixed refusal texts, returned unchanged: the first when the folder denies adding a file, the
// second when an existing entry cannot be replaced.
constexpr char cannot_add[] =
    "以管理员身份运行时只写入已登录用户自己有权写入的位置，而该用户无权在这个文件夹中新建文件";
constexpr char cannot_replace[] =
    "以管理员身份运行时只写入已登录用户自己有权写入的位置，而该用户无权替换这个文件";

// The status open_relative gives when nothing has that name; it sends the check down the new-file
// path.
constexpr NTSTATUS kNameNotFound = static_cast<NTSTATUS>(0xC0000034);

// The security descriptor of what `object` holds; empty when it cannot be read (last error set).
std::vector<unsigned char> descriptor_of(HANDLE object) {
    // The integrity label too: a folder labelled above the user's level is closed to them.
    constexpr SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION |
                                           GROUP_SECURITY_INFORMATION |
                                           DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION;
    DWORD size = 0;
    // The first call, with no buffer, only learns the size, so its failure is expected; the size
    // and the second call decide the outcome.
    GetKernelObjectSecurity(object, parts, nullptr, 0, &size);
    std::vector<unsigned char> descriptor(size);
    if (size == 0 || !GetKernelObjectSecurity(object, parts, descriptor.data(), size, &size))
        return {};
    return descriptor;
}

// Whether `descriptor` grants `token` all of `wanted`; nothing when the system cannot tell.
std::optional<bool> grants(HANDLE token, PSECURITY_DESCRIPTOR descriptor, ACCESS_MASK wanted) {
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
    alignas(PRIVILEGE_SET) unsigned char privileges[256];
    DWORD privileges_size = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    if (!AccessCheck(descriptor, token, wanted, &mapping,
                     reinterpret_cast<PRIVILEGE_SET*>(privileges), &privileges_size, &granted,
                     &allowed))
        return std::nullopt;
    // Both the overall verdict and every wanted bit must hold; when AccessCheck itself fails, the
    // caller reads the last error.
    return allowed && (granted & wanted) == wanted;
}

}  // namespace

std::optional<std::string> refusal_by_access(HANDLE user, PSECURITY_DESCRIPTOR folder,
                                             PSECURITY_DESCRIPTOR entry) {
    // The check takes a token for identifying its user, whatever kind `user` is.
    HANDLE duplicate = nullptr;
    if (!DuplicateTokenEx(user, TOKEN_QUERY, nullptr, SecurityIdentification, TokenImpersonation,
                          &duplicate))
        return last_system_error_text();
    const Handle token(duplicate);
    const auto may_add = grants(token.get(), folder, FILE_ADD_FILE);
    if (!may_add) return last_system_error_text();
    if (!*may_add) return std::string(cannot_add);
    if (!entry) return std::nullopt;  // a new file
    const auto may_write = grants(token.get(), entry, FILE_WRITE_DATA);
    auto may_delete = grants(token.get(), entry, DELETE);
    // The entry's own access list is enough for deletion; the folder's delete-child right is asked
    // only when that list says no. A check that cannot run stays empty and is reported as an error
    // below.
    if (may_delete && !*may_delete) may_delete = grants(token.get(), folder, FILE_DELETE_CHILD);
    if (!may_write || !may_delete) return last_system_error_text();
    if (!*may_write || !*may_delete) return std::string(cannot_replace);
    return std::nullopt;
}

std::optional<std::string> refusal_without_user_rights(HANDLE user, HANDLE folder,
                                                       std::wstring_view name) {
    auto folder_descriptor = descriptor_of(folder);
    if (folder_descriptor.empty()) return last_system_error_text();
    Handle entry;
    const NTSTATUS status =
        open_relative(folder, name,
                      {.access = READ_CONTROL,
                       .share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       .options = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT},
                      entry);
    if (status == kNameNotFound) return refusal_by_access(user, folder_descriptor.data(), nullptr);
    if (!NT_SUCCESS(status)) return nt_status_text(status);
    auto entry_descriptor = descriptor_of(entry.get());
    if (entry_descriptor.empty()) return last_system_error_text();
    return refusal_by_access(user, folder_descriptor.data(), entry_descriptor.data());
}

}  // namespace velmar::platform::win32
