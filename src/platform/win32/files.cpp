#include "platform/files.hpp"

#include <windows.h>

#include "platform/system_error.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/io.hpp"
#include "platform/win32/nt_file.hpp"
#include "platform/win32/wide.hpp"

namespace velmar::platform {

namespace {

// A UTF-8 path as the wide text the W APIs take; the error text when it is not UTF-8.
Outcome<std::wstring> wide_path(std::string_view path) {
    auto wide = win32::to_wide(path);
    if (!wide) return Outcome<std::wstring>::fail(system_error_text(ERROR_NO_UNICODE_TRANSLATION));
    return Outcome<std::wstring>::ok(std::move(*wide));
}

template <class T>
Outcome<T> last_error() {
    return Outcome<T>::fail(last_system_error_text());
}

Outcome<std::string> read_all(HANDLE file) {
    std::string out;
    char buffer[65536];
    while (true) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) return last_error<std::string>();
        if (n == 0) break;
        out.append(buffer, n);
    }
    return Outcome<std::string>::ok(std::move(out));
}

}  // namespace

Outcome<std::vector<FolderEntry>> list_folder(const std::string& folder) {
    using Result = Outcome<std::vector<FolderEntry>>;
    auto wide = wide_path(folder);
    if (!wide) return Result::fail(wide.error());
    std::wstring pattern = std::move(wide.value());
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';

    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
    std::vector<FolderEntry> entries;
    if (find == INVALID_HANDLE_VALUE) {
        // A folder with nothing in it (a drive's root has no "." either).
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return Result::ok(std::move(entries));
        return last_error<std::vector<FolderEntry>>();
    }
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        FolderEntry entry;
        entry.name = win32::to_utf8(name, &entry.name_is_unicode);
        entry.is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.modified = win32::file_time_value(data.ftLastWriteTime);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(find, &data));
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES)
        return Result::fail(system_error_text(static_cast<int>(error)));
    return Result::ok(std::move(entries));
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
    out += name;
    return out;
}

Outcome<Done> create_file_exclusive(const std::string& path, std::string_view bytes) {
    auto wide = wide_path(path);
    if (!wide) return Outcome<Done>::fail(wide.error());
    // CREATE_NEW fails when anything by that name exists; no other process may open it until
    // the bytes are in.
    win32::Handle file(CreateFileW(wide.value().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return last_error<Done>();
    if (!win32::write_all(file.get(), bytes) || !FlushFileBuffers(file.get())) {
        const DWORD error = GetLastError();
        file.reset();
        DeleteFileW(wide.value().c_str());
        return Outcome<Done>::fail(system_error_text(static_cast<int>(error)));
    }
    if (!file.close()) {
        const DWORD error = GetLastError();
        DeleteFileW(wide.value().c_str());
        return Outcome<Done>::fail(system_error_text(static_cast<int>(error)));
    }
    return Outcome<Done>::ok({});
}

struct HeldFile::Native {
    win32::Handle file;
};

HeldFile::HeldFile() = default;
HeldFile::HeldFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}
HeldFile::HeldFile(HeldFile&&) noexcept = default;
HeldFile& HeldFile::operator=(HeldFile&&) noexcept = default;
HeldFile::~HeldFile() = default;
bool HeldFile::is_held() const {
    return native_ && native_->file;
}
void HeldFile::release() {
    native_.reset();
}

Outcome<HeldFile> create_held_file(const std::string& path, std::string_view bytes) {
    using Result = Outcome<HeldFile>;
    auto created = create_file_exclusive(path, bytes);
    if (!created) return Result::fail(created.error());
    const std::wstring wide = *win32::to_wide(path);
    // Read access with read sharing only: readers may open it, writers, renames and deletes are
    // refused for as long as this handle is open. (The write handle is closed first: while it
    // was open, a reader that shares only reading could not have opened the file.)
    win32::Handle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const std::string error = last_system_error_text();
        DeleteFileW(wide.c_str());
        return Result::fail(error);
    }
    auto content = read_all(file.get());
    if (!content || content.value() != bytes) {
        file.reset();
        DeleteFileW(wide.c_str());
        return Result::fail(content ? system_error_text(ERROR_FILE_INVALID) : content.error());
    }
    auto native = std::make_unique<HeldFile::Native>();
    native->file = std::move(file);
    return Result::ok(HeldFile(std::move(native)));
}

namespace {

// Opens what is at `path` itself, a link (any reparse point) not followed; `is_link` tells
// whether it was one. A folder opens only with FILE_FLAG_BACKUP_SEMANTICS in `flags`.
win32::Handle open_unfollowed(const std::wstring& path, DWORD access, DWORD share, DWORD flags,
                              bool& is_link) {
    win32::Handle file(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    is_link = file && GetFileInformationByHandle(file.get(), &info) &&
              (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return file;
}

// What a link at a path that must not be one fails with.
constexpr int kLinkRefused = ERROR_CANT_RESOLVE_FILENAME;

}  // namespace

Outcome<std::string> read_file(const std::string& path) {
    auto wide = wide_path(path);
    if (!wide) return Outcome<std::string>::fail(wide.error());
    bool is_link = false;
    win32::Handle file =
        open_unfollowed(wide.value(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, is_link);
    if (!file) return last_error<std::string>();
    if (is_link) return Outcome<std::string>::fail(system_error_text(kLinkRefused));
    return read_all(file.get());
}

Outcome<Done> remove_file(const std::string& path) {
    auto wide = wide_path(path);
    if (!wide) return Outcome<Done>::fail(wide.error());
    // DeleteFileW never removes a folder (it fails with access denied).
    if (!DeleteFileW(wide.value().c_str())) return last_error<Done>();
    return Outcome<Done>::ok({});
}

Outcome<Done> remove_empty_folder(const std::string& path) {
    auto wide = wide_path(path);
    if (!wide) return Outcome<Done>::fail(wide.error());
    if (!RemoveDirectoryW(wide.value().c_str())) return last_error<Done>();
    return Outcome<Done>::ok({});
}

namespace {

// How deep remove_tree goes: each level holds a folder open.
constexpr int kTreeDepth = 64;

struct TreeEntry {
    std::wstring name;
    DWORD attributes = 0;
};

// The entries of the open folder, as that folder lists them.
bool list_open_folder(HANDLE folder, std::vector<TreeEntry>& entries) {
    alignas(8) unsigned char buffer[16384];
    while (GetFileInformationByHandleEx(folder, FileIdBothDirectoryInfo, buffer, sizeof buffer)) {
        for (std::size_t at = 0;;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
            const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                entries.push_back({std::wstring(name), info->FileAttributes});
            if (info->NextEntryOffset == 0) break;
            at += info->NextEntryOffset;
        }
    }
    return GetLastError() == ERROR_NO_MORE_FILES;
}

// Opens the entry `name` of the open folder `folder` itself (a link not followed), to delete it.
win32::Handle open_entry(HANDLE folder, const std::wstring& name, ACCESS_MASK access) {
    win32::Handle entry;
    const NTSTATUS status =
        win32::open_relative(folder, name,
                             {.access = DELETE | FILE_READ_ATTRIBUTES | access,
                              .share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              .options = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT},
                             entry);
    if (!NT_SUCCESS(status)) SetLastError(RtlNtStatusToDosError(status));
    return entry;
}

bool is_plain_folder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Deletes what is in the open folder, each entry opened by its name in that folder. Keeps the
// first error's code in `first_error`.
void empty_folder(HANDLE folder, int depth, DWORD& first_error) {
    const auto note = [&](DWORD code) {
        if (first_error == 0) first_error = code;
    };
    std::vector<TreeEntry> entries;
    if (!list_open_folder(folder, entries)) return note(GetLastError());
    for (const auto& entry : entries) {
        const bool listed_folder = is_plain_folder(entry.attributes);
        if (listed_folder && depth >= kTreeDepth) {
            note(ERROR_CANT_RESOLVE_FILENAME);
            continue;
        }
        win32::Handle opened =
            open_entry(folder, entry.name, listed_folder ? FILE_LIST_DIRECTORY : 0);
        BY_HANDLE_FILE_INFORMATION info;
        if (!opened || !GetFileInformationByHandle(opened.get(), &info)) {
            note(GetLastError());
            continue;
        }
        if (is_plain_folder(info.dwFileAttributes)) {
            // A folder put at a name that was something else is not entered.
            if (!listed_folder) {
                note(ERROR_DIRECTORY);
                continue;
            }
            empty_folder(opened.get(), depth + 1, first_error);
        }
        if (!win32::delete_by_handle(opened.get())) note(GetLastError());
    }
}

}  // namespace

Outcome<Done> remove_tree(const std::string& path) {
    auto wide = wide_path(path);
    if (!wide) return Outcome<Done>::fail(wide.error());
    // Held without delete sharing while it is emptied, so nobody can move it away meanwhile; a
    // link there is not entered.
    bool is_link = false;
    win32::Handle folder = open_unfollowed(
        wide.value(), DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_BACKUP_SEMANTICS, is_link);
    if (!folder) return last_error<Done>();
    if (is_link) return Outcome<Done>::fail(system_error_text(kLinkRefused));
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(folder.get(), &info)) return last_error<Done>();
    if (!is_plain_folder(info.dwFileAttributes))
        return Outcome<Done>::fail(system_error_text(ERROR_DIRECTORY));
    DWORD first_error = 0;
    empty_folder(folder.get(), 1, first_error);
    if (first_error == 0 && !win32::delete_by_handle(folder.get())) first_error = GetLastError();
    if (first_error != 0)
        return Outcome<Done>::fail(system_error_text(static_cast<int>(first_error)));
    if (!folder.close()) return last_error<Done>();
    return Outcome<Done>::ok({});
}

namespace {

// What an existing path names, links followed: 1 a regular file, 2 a folder, 0 anything else.
int path_kind(const std::string& path) {
    const auto wide = win32::to_wide(path);
    if (!wide) return 0;
    // Opening the path follows links, so the attributes are those of the target.
    win32::Handle file(CreateFileW(wide->c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return 0;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info)) return 0;  // devices such as NUL
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return 0;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 2 : 1;
}

}  // namespace

bool is_regular_file(const std::string& path) {
    return path_kind(path) == 1;
}

bool is_folder(const std::string& path) {
    return path_kind(path) == 2;
}

}  // namespace velmar::platform
