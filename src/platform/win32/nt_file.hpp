#pragma once
// Files opened by name relative to a folder held open, deleted by handle, and the text of an
// NTSTATUS: the pieces of the native file interface the Windows services share.
#include <windows.h>
// After windows.h, which it builds on.
#include <winternl.h>

#include <string>
#include <string_view>

#include "platform/win32/handle.hpp"

namespace velmar::platform::win32 {

// What NtCreateFile is asked for; synchronous I/O is always added.
struct NtOpenRequest {
    ACCESS_MASK access = 0;
    ULONG share = 0;
    ULONG disposition = FILE_OPEN;            // or FILE_CREATE
    ULONG options = 0;                        // FILE_DIRECTORY_FILE, FILE_OPEN_REPARSE_POINT, ...
    ULONG attributes = 0;                     // of a file made
    PSECURITY_DESCRIPTOR security = nullptr;  // of a file or folder made
};

// Opens (or makes) `name` in the folder `folder` holds, the name looked up there alone and
// without regard to case; with no folder, `name` is a path of the object namespace
// ("\??\C:\..."). The status, and in `opened` the handle when it succeeded.
NTSTATUS open_relative(HANDLE folder, std::wstring_view name, const NtOpenRequest& request,
                       Handle& opened);

// Marks what `file` holds (opened with DELETE access) for deletion when its last handle closes.
bool delete_by_handle(HANDLE file);

// system_error_text of the Windows error an NTSTATUS stands for.
std::string nt_status_text(NTSTATUS status);

}  // namespace velmar::platform::win32
