/*
 * Opens or makes a name relative to a held folder through NtCreateFile, marks a handle's file for
 * deletion when its last handle closes, and turns an NTSTATUS into the program's error text by way
 * of the matching Windows error.
 */
#include "platform/win32/nt_file.hpp"

#include "platform/system_error.hpp"

namespace velmar::platform::win32 {

NTSTATUS open_relative(HANDLE folder, std::wstring_view name, const NtOpenRequest& request,
                       Handle& opened) {
    // UNICODE_STRING counts bytes, not characters: "a.tmp" is 10 bytes.
    const auto bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    UNICODE_STRING object_name{bytes, bytes, const_cast<wchar_t*>(name.data())};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, folder,
                               request.security);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    // Synchronous I/O needs SYNCHRONIZE access, so both are always added together.
    const NTSTATUS status =
        NtCreateFile(&handle, request.access | SYNCHRONIZE, &attributes, &io, nullptr,
                     request.attributes, request.share, request.disposition,
                     request.options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    // On failure `opened` is left as it was.
    if (NT_SUCCESS(status)) opened = Handle(handle);
    return status;
}

bool delete_by_handle(HANDLE file) {
    FILE_DISPOSITION_INFO info{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info) != FALSE;
}

std::string nt_status_text(NTSTATUS status) {
    return system_error_text(static_cast<int>(RtlNtStatusToDosError(status)));
}

}  // namespace velmar::platform::win32
