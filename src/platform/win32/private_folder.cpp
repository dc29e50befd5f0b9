#include "platform/private_folder.hpp"

#include <windows.h>
// After windows.h, which they build on.
#include <ntsecapi.h>

#include <optional>

#include "platform/files.hpp"
#include "platform/system_error.hpp"
#include "platform/win32/folder_access.hpp"
#include "platform/win32/full_path.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/io.hpp"
#include "platform/win32/nt_file.hpp"
#include "platform/win32/wide.hpp"
#include "util/text.hpp"

namespace velmar::platform {

struct PrivateFolder::Native {
    win32::Handle folder;
};

PrivateFolder::PrivateFolder() = default;
PrivateFolder::PrivateFolder(std::string path, std::unique_ptr<Native> native)
    : path_(std::move(path)), native_(std::move(native)) {}
PrivateFolder::PrivateFolder(PrivateFolder&&) noexcept = default;
PrivateFolder& PrivateFolder::operator=(PrivateFolder&&) noexcept = default;
PrivateFolder::~PrivateFolder() = default;
bool PrivateFolder::is_held() const {
    return native_ && native_->folder;
}
void PrivateFolder::release() {
    native_.reset();
}

namespace {

constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);

// The full path of `path`, ending in a separator, and its form in the object namespace, which
// NtCreateFile takes.
bool full_and_nt_paths(const std::wstring& path, std::wstring& full, std::wstring& nt) {
    const auto resolved = win32::full_path(path);
    if (!resolved) return false;
    full = *resolved;
    if (full.starts_with(L"\\\\?\\")) {
        nt = L"\\??\\" + full.substr(4);
    } else if (full.starts_with(L"\\\\")) {
        nt = L"\\??\\UNC\\" + full.substr(2);
    } else {
        nt = L"\\??\\" + full;
    }
    if (!full.ends_with(L'\\')) {
        full += L'\\';
        nt += L'\\';
    }
    return true;
}

}  // namespace

Outcome<PrivateFolder> create_private_folder(const std::string& parent, std::string_view prefix,
                                             FolderAccess access) {
    using Result = Outcome<PrivateFolder>;
    const auto wide_parent = win32::to_wide(parent);
    const auto wide_prefix = win32::to_wide(prefix);
    if (!wide_parent || !wide_prefix)
        return Result::fail(system_error_text(ERROR_NO_UNICODE_TRANSLATION));
    std::wstring full, nt;
    if (!full_and_nt_paths(*wide_parent, full, nt)) return Result::fail(last_system_error_text());
    const auto descriptor = win32::FolderDescriptor::make(access);
    if (!descriptor) return Result::fail(last_system_error_text());

    NTSTATUS status = kNameCollision;
    for (int attempt = 0; attempt < 16 && status == kNameCollision; ++attempt) {
        char random[16];
        if (!RtlGenRandom(random, sizeof random)) return Result::fail(last_system_error_text());
        const std::wstring name = *wide_prefix + *win32::to_wide(util::hex_digits({random, 16}));
        win32::Handle folder;
        // Made and opened in one step, so what the handle holds is the folder just made with
        // this descriptor. Without delete sharing nobody can rename or delete it while held.
        status = win32::open_relative(nullptr, nt + name,
                                      {.access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                       .share = FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       .disposition = FILE_CREATE,
                                       .options = FILE_DIRECTORY_FILE,
                                       .attributes = FILE_ATTRIBUTE_NORMAL,
                                       .security = descriptor->get()},
                                      folder);
        if (NT_SUCCESS(status)) {
            auto native = std::make_unique<PrivateFolder::Native>();
            // Every later use goes by the folder the handle holds, whatever the parent's path
            // went through. Some volumes (RAM disks, shared folders of virtual machines) name
            // no such path: there the path it was made at serves, as it always did.
            const auto path = win32::final_path(folder.get());
            native->folder = std::move(folder);
            return Result::ok(
                PrivateFolder(win32::to_utf8(path ? *path : full + name), std::move(native)));
        }
    }
    return Result::fail(win32::nt_status_text(status));
}

}  // namespace velmar::platform
