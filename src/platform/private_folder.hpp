#pragma once
// Folders of this process's own in a folder that others can write to.
#include <memory>
#include <string>
#include <string_view>

#include "util/outcome.hpp"

namespace velmar::platform {

// Who may enter a private folder: the current user, or (for an elevated run) the administrators
// and the system only. POSIX: the effective user; the administrators' folder is root's, so a
// run as another user cannot make one.
enum class FolderAccess { current_user, administrators };

// A folder made by create_private_folder. While it is held, no other process can rename,
// replace or delete it (Windows; POSIX has no such lock and only keeps it open). Move-only; let
// go by release() or when destroyed, before removing the folder.
class PrivateFolder {
  public:
    struct Native;  // defined by each platform
    PrivateFolder();
    PrivateFolder(std::string path, std::unique_ptr<Native> native);
    PrivateFolder(PrivateFolder&&) noexcept;
    PrivateFolder& operator=(PrivateFolder&&) noexcept;
    ~PrivateFolder();

    const std::string& path() const { return path_; }
    bool is_held() const;
    void release();

  private:
    std::string path_;
    std::unique_ptr<Native> native_;
};

// Creates a folder in `parent` whose name is `prefix` and 32 random hexadecimal digits, only if
// nothing of that name exists (another name is drawn then), open to `access` alone, and holds
// it. Its path is the one the system gives for the folder held (links on the way to `parent`
// resolved), so later uses do not go through `parent`'s path again. Error: the system's error
// text.
Outcome<PrivateFolder> create_private_folder(const std::string& parent, std::string_view prefix,
                                             FolderAccess access);

}  // namespace velmar::platform
