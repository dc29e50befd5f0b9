#pragma once
// Files and folders. Paths are UTF-8 text; each platform converts them inside its own layer.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/outcome.hpp"

namespace velmar::platform {

// File times are 100-nanosecond units since 1601-01-01 00:00 UTC (the Windows file-time scale),
// so age arithmetic is the same on every platform.
constexpr std::int64_t kFileTimeUnixEpoch = 116444736000000000;  // 1970-01-01 on that scale

struct FolderEntry {
    std::string name;             // UTF-8; meaningful only when name_is_unicode
    bool name_is_unicode = true;  // false when the OS name has no faithful Unicode form
    bool is_folder = false;       // the entry itself (links are not followed)
    bool is_link = false;         // a symbolic link, a junction or another reparse point
    std::int64_t modified = 0;    // last-write time, file-time units
};

// Lists the entries of a folder (without "." and ".."), with their last-write times taken from
// the listing itself. Entries whose details cannot be read are left out.
Outcome<std::vector<FolderEntry>> list_folder(const std::string& folder);

// Joins a folder and a name with the platform's separator (no separator doubled).
std::string join_path(std::string_view folder, std::string_view name);

// Creates `path` only if it does not exist yet and writes `bytes` to it in one go. On a failed
// write the half-written file is removed. Error: the system's error text.
Outcome<Done> create_file_exclusive(const std::string& path, std::string_view bytes);

// A file kept open for reading. While it is held, other processes may still read it but can
// neither change, rename nor delete it (Windows share modes; POSIX has no such lock and only
// keeps it open). Move-only; let go by release() or when destroyed.
class HeldFile {
public:
    struct Native;  // defined by each platform
    HeldFile();
    explicit HeldFile(std::unique_ptr<Native> native);
    HeldFile(HeldFile&&) noexcept;
    HeldFile& operator=(HeldFile&&) noexcept;
    ~HeldFile();

    bool is_held() const;
    void release();

private:
    std::unique_ptr<Native> native_;
};

// create_file_exclusive, then holds the file. The held file is read back and must carry exactly
// `bytes`, so nothing can have slipped in between the write and the hold. Release it before
// removing the file. Error: the system's error text (the file is then removed again).
Outcome<HeldFile> create_held_file(const std::string& path, std::string_view bytes);

// Reads the whole file as bytes. A link at `path` (a symbolic link, a junction, any reparse
// point) is not followed: reading it fails. Error: the system's error text.
Outcome<std::string> read_file(const std::string& path);

// Deletes a file. Never removes a folder, also not an empty one. Error: the system's error text.
Outcome<Done> remove_file(const std::string& path);

// Deletes an empty folder; a folder with entries, or a file, stays. Error: the system's error
// text.
Outcome<Done> remove_empty_folder(const std::string& path);

// Deletes a folder and everything in it. Each folder is opened once and what is in it goes by
// that folder, never by a path again, so nothing swapped in meanwhile leads elsewhere; a link in
// it is deleted itself, never followed, and a link at `path` itself is not followed (that fails).
// Folders nested deeper than a fixed bound stay. Error: the system's error text of the first
// failure (what could be deleted is gone).
Outcome<Done> remove_tree(const std::string& path);

// True when `path` names an existing regular file (links followed); false for folders, missing
// paths and failed queries.
bool is_regular_file(const std::string& path);
// True when `path` names an existing folder (links followed).
bool is_folder(const std::string& path);

}  // namespace velmar::platform
