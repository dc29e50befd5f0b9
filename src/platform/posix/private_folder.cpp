#include "platform/private_folder.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/files.hpp"
#include "platform/system_error.hpp"
#include "util/text.hpp"

namespace velmar::platform {

struct PrivateFolder::Native {
    int fd = -1;
    ~Native() {
        if (fd >= 0) ::close(fd);
    }
};

PrivateFolder::PrivateFolder() = default;
PrivateFolder::PrivateFolder(std::string path, std::unique_ptr<Native> native)
    : path_(std::move(path)), native_(std::move(native)) {}
PrivateFolder::PrivateFolder(PrivateFolder&&) noexcept = default;
PrivateFolder& PrivateFolder::operator=(PrivateFolder&&) noexcept = default;
PrivateFolder::~PrivateFolder() = default;
bool PrivateFolder::is_held() const {
    return native_ && native_->fd >= 0;
}
void PrivateFolder::release() {
    native_.reset();
}

Outcome<PrivateFolder> create_private_folder(const std::string& parent, std::string_view prefix,
                                             FolderAccess access) {
    using Result = Outcome<PrivateFolder>;
    int code = EEXIST;
    for (int attempt = 0; attempt < 16 && code == EEXIST; ++attempt) {
        char random[16];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            code = errno;
            break;
        }
        std::string path = join_path(parent, std::string(prefix) + util::hex_digits({random, 16}));
        // mkdir never follows a link at the name and fails when anything is there.
        if (::mkdir(path.c_str(), 0700) != 0) {
            code = errno;
            continue;
        }
        auto native = std::make_unique<PrivateFolder::Native>();
        native->fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // What sits at the name now must be the folder just made, whatever the parent allows
        // others; the mask may have taken bits from its mode, never given any.
        struct stat st {};
        if (native->fd < 0 || ::fstat(native->fd, &st) != 0)
            return Result::fail(last_system_error_text());
        if (st.st_uid != ::geteuid()) return Result::fail(system_error_text(EPERM));
        // The administrators' folder is root's, which no other user can give away a folder to.
        if (::fchmod(native->fd, 0700) != 0 ||
            (access == FolderAccess::administrators && ::fchown(native->fd, 0, 0) != 0)) {
            code = errno;
            native.reset();
            ::rmdir(path.c_str());
            return Result::fail(system_error_text(code));
        }
        // Every later use goes by the folder held open, whatever the parent's path went
        // through; without /proc the path it was made at serves, as it always did.
        char final_path[PATH_MAX];
        const std::string fd_link = "/proc/self/fd/" + std::to_string(native->fd);
        const ssize_t n = ::readlink(fd_link.c_str(), final_path, sizeof final_path);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof final_path) {
            return Result::ok(PrivateFolder(std::move(path), std::move(native)));
        }
        return Result::ok(
            PrivateFolder(std::string(final_path, static_cast<std::size_t>(n)), std::move(native)));
    }
    return Result::fail(system_error_text(code));
}

}  // namespace velmar::platform
