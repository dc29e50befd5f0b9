#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/system_error.hpp"
#include "platform/text_file.hpp"

namespace velmar::platform {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_error_text(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

// Writes into the file in place: only for a file whose folder does not let us add a new one.
std::optional<std::string> write_in_place(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return system_error_text(errno);
    auto error = write_all(fd, bytes);
    if (::close(fd) != 0 && !error && errno != EINTR) error = system_error_text(errno);
    return error;
}

// The temporary file's name alone: it is made relative to its folder's descriptor, so that a
// target the system can reach is never out of reach for the longer temporary path.
std::string temp_name_beside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    // Only the start of the file's name: a name near the folder's length limit must still leave
    // room for the suffix.
    const std::string stem = target.filename().string().substr(0, 64);
    return "." + stem + ".velmar-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + ".tmp";
}

// The folder holding `target`, open for the *at calls; the current folder for a bare name.
class Folder {
  public:
    explicit Folder(const fs::path& target) {
        if (target.has_parent_path()) {
            fd_ = ::open(target.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool failed() const { return fd_ == -1; }
    int fd() const { return fd_; }

  private:
    int fd_ = AT_FDCWD;
};

}  // namespace

std::optional<std::string> write_file_replacing(std::string_view path_text,
                                                std::string_view bytes) {
    // A NUL ends the name the system would see: what follows it would be dropped, not written.
    if (path_text.find('\0') != std::string_view::npos) return system_error_text(EINVAL);
    fs::path target{std::string(path_text)};
    std::error_code ec;
    if (target.has_parent_path() && !target.parent_path().empty()) {
        fs::create_directories(target.parent_path(), ec);  // the write reports what went wrong
    }

    // A link is written through, as opening the path would, rather than replaced by a file.
    struct stat existing {};
    bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && fs::is_symlink(fs::symlink_status(target, ec))) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }

    // A folder is never replaced; opening one for writing fails the same way.
    if ((exists && S_ISDIR(existing.st_mode)) || !target.has_filename()) {
        return system_error_text(EISDIR);
    }

    // A device or pipe is written to, as opening it would; only regular files are replaced.
    if (exists && !S_ISREG(existing.st_mode)) return write_in_place(target.string(), bytes);

    // A file we may not write to stays protected: replacing it would go around its permissions.
    if (exists) {
        int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) return system_error_text(errno);
        ::close(probe);
    }

    const Folder folder(target);
    if (folder.failed()) return system_error_text(errno);
    const std::string temp = temp_name_beside(target);
    mode_t mode = exists ? (existing.st_mode & 07777) : 0666;
    int fd = ::openat(folder.fd(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        int err = errno;
        if ((err == EACCES || err == EPERM) && exists) {
            return write_in_place(target.string(), bytes);
        }
        return system_error_text(err);
    }
    if (exists) {
        // The replacement keeps the old file's mode (not narrowed by the umask) and, where
        // allowed, its owner.
        ::fchmod(fd, mode);
        int owner_kept = ::fchown(fd, existing.st_uid, existing.st_gid);
        (void)owner_kept;  // an unprivileged user cannot give a file away: it stays ours
    }

    auto error = write_all(fd, bytes);
    // On disk before it takes the old file's place, so a crash cannot leave an empty report.
    if (!error && ::fsync(fd) != 0 && errno != EINVAL) error = system_error_text(errno);
    if (::close(fd) != 0 && !error && errno != EINTR) error = system_error_text(errno);
    if (!error &&
        ::renameat(folder.fd(), temp.c_str(), folder.fd(), target.filename().c_str()) != 0) {
        error = system_error_text(errno);
    }
    if (error) ::unlinkat(folder.fd(), temp.c_str(), 0);
    return error;
}

}  // namespace velmar::platform
