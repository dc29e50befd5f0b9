#include "platform/text_file.hpp"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/system_error.hpp"
#include "platform/win32/full_path.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/io.hpp"
#include "platform/win32/text_file.hpp"
#include "platform/win32/wide.hpp"

namespace velmar::platform {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> last_error() {
    return last_system_error_text();
}

std::optional<std::string> write_bytes(HANDLE file, std::string_view bytes) {
    if (!win32::write_all(file, bytes)) return last_error();
    return std::nullopt;
}

// Writes into the file in place: only for a file whose folder does not let us add a new one.
std::optional<std::string> write_in_place(const std::wstring& path, std::string_view bytes) {
    win32::Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return last_error();
    auto error = write_bytes(file.get(), bytes);
    if (!file.close() && !error) error = last_error();
    return error;
}

// The long (\\?\) form of the folder holding `target`, ending in a separator, so that the
// temporary file, whose name is longer than the target's, can be made wherever the target itself
// could be written without the system's long-path support. A device path (\\.\) keeps its form.
std::wstring long_form_of_folder(const std::wstring& target) {
    const auto full = win32::full_path(target);
    std::wstring folder = win32::folder_of(full ? *full : target).value_or(L".");
    if (!folder.ends_with(L'\\')) folder += L'\\';
    if (folder.starts_with(LR"(\\?\)") || folder.starts_with(LR"(\\.\)")) return folder;
    if (folder.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + folder.substr(2);
    if (folder.size() >= 2 && folder[1] == L':') return LR"(\\?\)" + folder;
    return folder;
}

std::wstring temp_name_beside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    // Only the start of the name goes in, so a name near the length limit still gets its
    // temporary file; a surrogate pair is never cut in half.
    std::wstring stem = target.filename().wstring();
    if (stem.size() > 64) {
        std::size_t cut = 64;
        if (stem[cut - 1] >= 0xD800 && stem[cut - 1] <= 0xDBFF) --cut;
        stem.resize(cut);
    }
    const std::wstring name = L"." + stem + L".velmar-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter.fetch_add(1)) + L".tmp";
    return long_form_of_folder(target.wstring()) + name;
}

}  // namespace

namespace win32 {

bool can_name_a_file(std::wstring_view path) {
    std::size_t start = path.starts_with(LR"(\\?\)") || path.starts_with(LR"(\\.\)") ? 4 : 0;
    for (std::size_t i = start; i < path.size(); ++i) {
        const wchar_t c = path[i];
        if (c < 32 || std::wstring_view(L"<>\"|?*").find(c) != std::wstring_view::npos) {
            return false;
        }
        const bool drive = i == start + 1 && ((path[start] >= L'A' && path[start] <= L'Z') ||
                                              (path[start] >= L'a' && path[start] <= L'z'));
        if (c == L':' && !drive) return false;
    }
    return true;
}

std::optional<std::string> write_replacing(const std::wstring& wide, std::string_view bytes) {
    if (!can_name_a_file(wide)) return system_error_text(ERROR_INVALID_NAME);
    const fs::path target(wide);
    std::error_code ec;
    if (target.has_parent_path() && !target.parent_path().empty() &&
        target.parent_path() != target.root_path()) {
        fs::create_directories(target.parent_path(), ec);  // the write reports what went wrong
    }

    const DWORD attributes = GetFileAttributesW(wide.c_str());
    const bool is_file =
        attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // A link is written through, as opening the path would, rather than replaced by a file.
        return write_in_place(wide, bytes);
    }

    const std::wstring temp = temp_name_beside(target);
    Handle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && is_file) return write_in_place(wide, bytes);
        return system_error_text(static_cast<int>(error));
    }
    auto error = write_bytes(file.get(), bytes);
    // On disk before it takes the old file's place, so a crash cannot leave an empty report.
    if (!error && !FlushFileBuffers(file.get())) error = last_error();
    if (!file.close() && !error) error = last_error();
    if (!error && !MoveFileExW(temp.c_str(), wide.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = last_error();
    if (error) DeleteFileW(temp.c_str());
    return error;
}

}  // namespace win32

std::optional<std::string> write_file_replacing(std::string_view path_text,
                                                std::string_view bytes) {
    const auto wide = win32::to_wide(path_text);
    if (!wide) return system_error_text(ERROR_NO_UNICODE_TRANSLATION);
    return win32::write_replacing(*wide, bytes);
}

}  // namespace velmar::platform
